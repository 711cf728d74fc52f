/*
 * Drives the home screen: it decides which body is shown, feeds the grid and the rows, and turns
 * taps, long presses and keys into navigation or selection. The shared state lives in providers of
 * the state container; watchState subscribes to them and turns their changes into signals, after
 * which the getters read the current values afresh. Selection, backdrop and first-frame state are
 * held here. Without a container the getters fall back to defaults, and the actions that need one
 * do nothing.
 */
#include "features/home/homecontroller.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/categorytexts.h"
#include "catalogue/views/contentlanguage.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/homerows.h"
#include "catalogue/views/selectedcategory.h"
#include "catalogue/views/visibleitems.h"
#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "core/resume/resumenotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "features/home/homestartup.h"
#include "features/home/logging.h"

#include "core/startup/applicationexit.h"

#include <QCoreApplication>

#include <algorithm>
#include <QQuickWindow>

namespace kelm {

namespace {

// Both the fallback category and the value that selects the rows view; allCategory compares
// against this exact text.
const QString allCategoryName = QStringLiteral("All");

struct LanguageEntry {
    const char *code;
    const char *label;
};
// Codes and labels are handed out as two separate lists that match by position, so an entry must
// stay one pair. ALL is also what shownContentLanguage falls back to.
constexpr LanguageEntry kLanguages[] = {
    {"ALL", "🌐 Tout"}, {"FR", "🇫🇷 FR"}, {"PT", "🇵🇹 PT"}, {"EN", "🇬🇧 EN"}, {"ES", "🇪🇸 ES"},
    {"AR", "🇲🇦 AR"},   {"DE", "🇩🇪 DE"}, {"IT", "🇮🇹 IT"}, {"TR", "🇹🇷 TR"},
};

} // namespace

// The current container may be null; the constructor it delegates to copes with that.
HomeController::HomeController(QObject *parent) : HomeController(StateContainer::current(), parent) {}

HomeController::HomeController(StateContainer *container, QObject *parent, const Clock &clock)
    : QObject(parent), m_container(container), m_continueWatching(clock),
      m_exit([](int code) { exitApplication(code); })
{
    // The timer is set up before the container check because setHomeBackdrop works without a
    // container too.
    m_backdropClear.setSingleShot(true);
    m_backdropClear.setInterval(BackdropClearDelayMs);
    connect(&m_backdropClear, &QTimer::timeout, this, [this] { applyBackdrop(QString()); });
    if (!m_container) {
        qCWarning(lcHome) << "⚠️ Écran d'accueil sans conteneur d'état";
        return;
    }
    watchState();
}

HomeController::~HomeController() = default;

// Connects models and signals to the providers. Called once, from the constructor, since a second
// call would register the watches again.
void HomeController::watchState()
{
    StateContainer &c = *m_container;
    m_grid.followItems(c, visibleItemsProvider);
    m_grid.followFavorites(c, favoritesProvider);
    m_recentMovies.followItems(c, recentMoviesProvider);
    m_recentMovies.followFavorites(c, favoritesProvider);
    m_recentSeries.followItems(c, recentSeriesProvider);
    m_recentSeries.followFavorites(c, favoritesProvider);
    // A failed read passes null entries to the model. The function is both the watch callback and
    // the first fill: it is called directly below so that the row does not wait for a first
    // change.
    auto followContinue = [this, &c] {
        Result<ComputedHolder<ContinueWatchingList> *> holder = c.read(continueWatchingProvider);
        m_continueWatching.setEntries(holder ? (*holder)->snapshot() : nullptr);
        Q_EMIT rowsChanged();
    };
    c.watch(continueWatchingProvider, this, followContinue);
    followContinue();

    // rowsEmpty depends on these counts, so a row that fills or empties has to be announced as
    // well.
    for (ContentItemModel *row : {&m_recentMovies, &m_recentSeries})
        connect(row, &ContentItemModel::countChanged, this, &HomeController::rowsChanged);
    // body reads the providers and not the grid's model, so its signal is tied to the same
    // providers.
    c.watch(visibleItemsProvider, this, [this] { Q_EMIT bodyChanged(); });
    c.watch(contentListProvider, this, [this] { Q_EMIT bodyChanged(); });
    // The category also decides between rows and grid, hence the second signal.
    c.watch(selectedCategoryProvider, this, [this] {
        Q_EMIT categoryChanged();
        Q_EMIT bodyChanged();
    });
    c.watch(contentLanguageProvider, this, [this] { Q_EMIT contentLanguageChanged(); });
}

QString HomeController::category() const
{
    if (!m_container)
        return allCategoryName;
    Result<SelectedCategoryHolder *> holder = m_container->read(selectedCategoryProvider);
    return holder ? (*holder)->category() : allCategoryName;
}

bool HomeController::allCategory() const
{
    return category() == allCategoryName;
}

// The internal name of the full category is not shown; the home title takes its place.
QString HomeController::title() const
{
    return allCategory() ? QStringLiteral("Accueil") : category();
}

// The order of the checks matters. An error wins over loading, and an empty content list wins over
// the category: with nothing loaded, a category such as Sport gives Configure, while a loaded list
// without visible items in Sport gives NoResult. Rows is returned even if the rows are empty,
// which rowsEmpty tells apart.
HomeController::Body HomeController::body() const
{
    if (!m_container)
        return Loading;
    Result<ContentListNotifier *> content = m_container->read(contentListProvider);
    if (!content)
        return Failed;
    const ContentListState &state = (*content)->value();
    if (state.phase == ContentListState::Phase::Error)
        return Failed;
    if (state.isLoading())
        return Loading;
    // Nothing loaded at all: whatever the category, the way to the settings.
    if (state.list().empty())
        return Configure;
    if (allCategory())
        return Rows;
    // The category's list as of now (the grid's model follows it a moment later).
    Result<ComputedHolder<ContentList> *> visible = m_container->read(visibleItemsProvider);
    return !visible || (*visible)->value().empty() ? NoResult : Grid;
}

// Covers both failures for which body returns Failed: the provider could not be read, or the list
// itself ended in an error. Otherwise the text is empty.
QString HomeController::errorText() const
{
    if (!m_container)
        return {};
    Result<ContentListNotifier *> content = m_container->read(contentListProvider);
    if (!content)
        return QStringLiteral("Erreur: ") + content.errorMessage();
    const ContentListState &state = (*content)->value();
    return state.phase == ContentListState::Phase::Error ? QStringLiteral("Erreur: ") + state.error : QString();
}

bool HomeController::rowsEmpty() const
{
    return m_continueWatching.count() == 0 && m_recentMovies.count() == 0 && m_recentSeries.count() == 0;
}

QString HomeController::selectionLabel() const
{
    return QString::number(m_selected.size()) + QStringLiteral(" sélectionné(s)");
}

// A code missing from the table is shown as ALL, so the result is found in languageCodes; the held
// setting is left as it is.
QString HomeController::shownContentLanguage() const
{
    QString code;
    if (m_container)
        if (Result<ContentLanguageNotifier *> holder = m_container->read(contentLanguageProvider))
            code = (*holder)->code();
    return languageCodes().contains(code) ? code : QStringLiteral("ALL");
}

QStringList HomeController::languageCodes()
{
    QStringList codes;
    for (const LanguageEntry &e : kLanguages)
        codes << QString::fromUtf8(e.code);
    return codes;
}

QStringList HomeController::languageLabels()
{
    QStringList labels;
    for (const LanguageEntry &e : kLanguages)
        labels << QString::fromUtf8(e.label);
    return labels;
}

void HomeController::markAutoLaunched()
{
    if (m_autoLaunched)
        return;
    m_autoLaunched = true;
    Q_EMIT autoLaunchedChanged();
}

// Stores the screen and, until a first frame has been seen, arranges for firstFrameShown to run
// after one. A null screen is announced but starts nothing.
void HomeController::setScreen(QQuickItem *screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    Q_EMIT screenChanged();
    if (!screen)
        return;
    // The start-up waits for the first frame the screen's window draws with the screen in it.
    auto whenWindow = [this](QQuickWindow *window) {
        if (!window || m_firstFrameSeen)
            return;
        // The signal can come from the render thread; with this as context, the handler runs on
        // the controller's own thread. The flag is tested again inside because another screen's
        // connection may have fired first.
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_firstFrameSeen)
                return;
            firstFrameShown();
        }, Qt::SingleShotConnection);
        // An idle window draws no frame, so one is requested; otherwise the signal might not come.
        window->update();
    };
    // A screen that is not yet in a window is picked up when it enters one.
    if (screen->window())
        whenWindow(screen->window());
    else
        connect(screen, &QQuickItem::windowChanged, this, whenWindow, Qt::SingleShotConnection);
}

void HomeController::firstFrameShown()
{
    if (m_firstFrameSeen || !m_container)
        return;
    // Set before the start-up runs, so that a further call returns at once and the start-up
    // happens one time.
    m_firstFrameSeen = true;
    onHomeFirstFrame(*m_container, *this);
}

// Common end of a tap in the grid or a row. Selection mode comes first: there a tap marks the tile
// and opens nothing. index is the item's position in list, and list is taken by value so that it
// can be moved on to the route.
void HomeController::openContentItem(const ContentItemPtr &item, int index, ContentList list)
{
    if (!item)
        return;
    if (m_selectionMode) {
        toggleItemSelection(item->id);
        return;
    }
    if (isFilmLike(item->kind())) {
        // Films and series show their details first; a film plays from there on `list`.
        navigator().push(Routes::filmDetails(std::move(list), index));
        return;
    }
    // The task is not awaited: the coroutine runs up to its first suspension and goes on by itself
    // once the player closes.
    playThenFollow(std::move(list), index);
}

QCoro::Task<> HomeController::playThenFollow(ContentList list, int index)
{
    // The controller may be destroyed while the player is open, and a coroutine does not keep this
    // alive. The guarded pointer is tested after the wait, before members are touched.
    QPointer<HomeController> self(this);
    QCoro::Task<std::optional<QVariant>> playing = navigator().pushForResult(Routes::player(std::move(list), index));
    const std::optional<QVariant> lastShown = co_await std::move(playing);
    // The player may have moved on to other items (the next episode, channel up and down):
    // the keys come back on the tile of the last one, where the body shows it.
    if (self && lastShown)
        focusTileOf(lastShown->toString());
}

// Asks for focus on the tile with this id in the body shown now, and returns whether a request was
// sent. The body is checked first because a model can hold the item while its view is not on
// screen.
bool HomeController::focusTileOf(const QString &id)
{
    if (id.isEmpty())
        return false;
    const auto request = [this](int row, int index) {
        // Lookups that find nothing give a negative index; turning that into false lets the caller
        // try the next row.
        if (index < 0)
            return false;
        Q_EMIT tileFocusRequested(row, index);
        return true;
    };
    switch (body()) {
    case Grid:
        return request(GridTiles, m_grid.rowOf(id));
    // At most one request goes out, for the first row that has the item. An item at index 2 of the
    // continue row and index 0 of the films gives (ContinueRow, 2).
    case Rows:
        for (int i = 0; i < m_continueWatching.rowCount(); ++i)
            if (const ContinueWatchingEntry *entry = m_continueWatching.entryAt(i); entry && entry->item && entry->item->id == id)
                return request(ContinueRow, i);
        return request(MoviesRow, m_recentMovies.rowOf(id)) || request(SeriesRow, m_recentSeries.rowOf(id));
    default:
        return false;
    }
}

// The continue row holds entries with resume data and not a content list, so it yields null here,
// as an unknown row does. Callers must check for null; for holdRowItem this means that a long
// press in the continue row does nothing.
std::shared_ptr<const ContentList> HomeController::rowList(int row) const
{
    switch (row) {
    case MoviesRow:
        return m_recentMovies.snapshot();
    case SeriesRow:
        return m_recentSeries.snapshot();
    default:
        return nullptr;
    }
}

void HomeController::openGridItem(int row)
{
    // The model's row is also the index into its snapshot, so the same number serves for both.
    const ContentItemPtr item = m_grid.itemAt(row);
    if (item && m_grid.snapshot())
        openContentItem(item, row, *m_grid.snapshot());
}

void HomeController::openRowItem(int row, int index)
{
    // The entry's item may be missing, in which case the tap is ignored.
    if (row == ContinueRow) {
        const ContinueWatchingEntry *entry = m_continueWatching.entryAt(index);
        if (entry && entry->item)
            openContentItem(entry->item, 0, ContentList{entry->item}); // plays as a list of one
        return;
    }
    const std::shared_ptr<const ContentList> list = rowList(row);
    if (list && index >= 0 && index < int(list->size()))
        openContentItem((*list)[size_t(index)], index, *list);
}

// Starts a selection with this item, or, when one is in progress, toggles the item as a tap would.
void HomeController::onTileLongPress(const ContentItemPtr &item)
{
    if (!item)
        return;
    if (m_selectionMode)
        toggleItemSelection(item->id);
    else
        enterSelectionMode(item->id);
}

void HomeController::holdGridItem(int row)
{
    onTileLongPress(m_grid.itemAt(row));
}

void HomeController::holdRowItem(int row, int index)
{
    const std::shared_ptr<const ContentList> list = rowList(row);
    if (list && index >= 0 && index < int(list->size()))
        onTileLongPress((*list)[size_t(index)]);
}

// Starts afresh with one item, dropping an earlier selection. The list keeps the order of
// selection and the set answers membership quickly; the two must hold the same ids.
void HomeController::enterSelectionMode(const QString &id)
{
    m_selectionMode = true;
    m_selected = {id};
    m_selectedSet = {id};
    selectionUpdated();
}

void HomeController::toggleItemSelection(const QString &id)
{
    // remove reports whether the id was present, so one call both tests and deletes. The set
    // admits no duplicates, which is why removing one occurrence from the list is enough.
    if (m_selectedSet.remove(id))
        m_selected.removeOne(id);
    else {
        m_selectedSet.insert(id);
        m_selected.append(id);
    }
    // Unmarking the last item ends the mode: with A and B selected, toggling A leaves B, and
    // toggling B leaves selection mode. The return avoids a second notification, since
    // leaveSelectionMode has sent one.
    if (m_selected.isEmpty()) {
        leaveSelectionMode();
        return;
    }
    m_selectionMode = true;
    selectionUpdated();
}

void HomeController::leaveSelectionMode()
{
    m_selectionMode = false;
    m_selected.clear();
    m_selectedSet.clear();
    // Sent after clearing, so that the models receive an empty list and drop their marks.
    selectionUpdated();
}

// Must follow each change of the selection: the models keep their own copy of the ids for their
// tiles. The continue row is not among them.
void HomeController::selectionUpdated()
{
    for (ContentItemModel *model : {&m_grid, &m_recentMovies, &m_recentSeries})
        model->setSelectedIds(m_selected);
    Q_EMIT selectionChanged();
}

void HomeController::favoriteSelectedItems()
{
    if (m_selected.isEmpty() || !m_container)
        return;
    // Counts the selected items, not the newly added ones: three selected with one already a
    // favourite still reports 3.
    const int count = int(m_selected.size());
    if (Result<FavoritesNotifier *> favorites = m_container->read(favoritesProvider))
        (*favorites)->addFavorites(m_selected); // those already favourites stay as they are
    navigator().showMessage(QString::number(count) + QStringLiteral(" chaînes ajoutées aux Favoris"),
                            MessageKind::Notice);
    leaveSelectionMode();
}

void HomeController::hideSelectedItems()
{
    if (m_selected.isEmpty() || !m_container)
        return;
    const int count = int(m_selected.size());
    if (Result<HiddenChannelsNotifier *> hidden = m_container->read(hiddenChannelsProvider))
        (*hidden)->hideItems(m_selected);
    navigator().showMessage(QString::number(count) + QStringLiteral(" chaînes masquées"), MessageKind::Error);
    // Comes last because it clears m_selected, which the call above still needs.
    leaveSelectionMode();
}

void HomeController::setHomeBackdrop(const QVariant &url)
{
    // Cancels a clear that is still waiting; otherwise the previous poster's timeout would wipe
    // the backdrop set here. A null or undefined value from QML counts as empty and restarts the
    // delay in full.
    m_backdropClear.stop();
    const QString text = url.isNull() ? QString() : url.toString();
    if (!text.isEmpty()) {
        applyBackdrop(text);
        return;
    }
    // Moving from one poster to the next never shows the empty backdrop in between.
    m_backdropClear.start();
}

void HomeController::applyBackdrop(const QString &url)
{
    if (m_backdropUrl == url)
        return;
    m_backdropUrl = url;
    Q_EMIT backdropChanged();
}

// Null and undefined values are ignored. No signal is sent here: contentLanguageChanged follows
// from the watch on the provider.
void HomeController::setContentLanguage(const QVariant &code)
{
    if (code.isNull() || !code.isValid() || !m_container)
        return;
    if (Result<ContentLanguageNotifier *> holder = m_container->read(contentLanguageProvider))
        (*holder)->setCode(code.toString()); // publishes, then stores content_lang unawaited
}

// One account error per line; empty when there are none or the list cannot be read.
QString HomeController::failedAccounts() const
{
    if (!m_container)
        return {};
    Result<ContentListNotifier *> content = m_container->read(contentListProvider);
    return content ? (*content)->accountErrors().join(QLatin1Char('\n')) : QString();
}

void HomeController::reloadPlaylist()
{
    if (!m_container)
        return;
    Result<ContentListNotifier *> content = m_container->read(contentListProvider);
    if (!content)
        return;
    // The loaded accounts are fetched again (ids and caches kept); without any, the playlist
    // of the settings.
    const QString url = Settings::of(*m_container).value(SettingsKeys::m3uUrl);
    // Either source is enough: with loaded accounts and an empty address the reload goes ahead,
    // and with neither there is nothing to fetch.
    if ((*content)->loadedAccounts().empty() && url.isEmpty())
        return;
    qCInfo(lcHome).noquote() << "🔄 Mise à jour playlist";
    (*content)->reloadCurrent(url); // not awaited: the body follows the content list
}

void HomeController::openSearch()
{
    navigator().push(Routes::search());
}

void HomeController::removeContinueWatchingEntry(const QString &itemId)
{
    if (!m_container)
        return;
    if (Result<ResumeService *> service = m_container->read(resumeServiceProvider))
        (*service)->remove(itemId);
    // Must come after the removal: the refresh has the list computed again, and the watch set in
    // watchState then passes the result to the row.
    m_container->refresh(continueWatchingProvider);
}

void HomeController::openSettings()
{
    navigator().push(Routes::settings(SettingsTab::General));
}

void HomeController::quit()
{
    qCInfo(lcHome) << "👋 Quitter";
    // The constructor sets this to exitApplication; if it is empty, the call just logs.
    if (m_exit)
        m_exit(0);
}

// Returns true when the action was used up here. Back is taken while a selection is in progress,
// to end it; otherwise false leaves the action to the caller.
bool HomeController::handleAction(int action)
{
    if (action == int(AppAction::back) && m_selectionMode) {
        leaveSelectionMode();
        return true;
    }
    return false;
}

} // namespace kelm
