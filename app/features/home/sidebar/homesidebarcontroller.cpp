/*
 * Gathers the sidebar's entries and runs its idle timer, tools list and PIN exchange. A change in
 * a watched provider queues a rebuild, which reads every input afresh and hands them to
 * buildSidebarEntries. The selection is not stored here: it is written to
 * selectedCategoryProvider, which is itself watched. Width changes go through setCollapsed, which
 * rebuilds at once. The idle timer runs only while the sidebar is wide and the keyboard focus is
 * outside it.
 */
#include "features/home/sidebar/homesidebarcontroller.h"

#include "catalogue/views/categorytexts.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/grouplists.h"
#include "catalogue/views/localcategoriesprovider.h"
#include "catalogue/views/selectedcategory.h"
#include "core/navigation/featuretables.h"
#include "core/navigation/navigator.h"
#include "core/parental/parentalnotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"

namespace kelm {

namespace {

// Null when there is no container or the read fails, so each caller brings its own default.
template <typename H>
H *holderOf(StateContainer *container, const Provider<H> &provider)
{
    if (!container)
        return nullptr;
    Result<H *> holder = container->read(provider);
    return holder ? *holder : nullptr;
}

// An unreadable provider gives an empty list, which leaves its section out of the sidebar.
QStringList listOf(StateContainer *container, const Provider<ComputedHolder<QStringList>> &provider)
{
    auto *holder = holderOf(container, provider);
    return holder ? holder->value() : QStringList();
}

} // namespace

HomeSidebarController::HomeSidebarController(QObject *parent)
    : HomeSidebarController(StateContainer::current(), parent)
{
}

HomeSidebarController::HomeSidebarController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    m_autoHide.setSingleShot(true);
    connect(&m_autoHide, &QTimer::timeout, this, &HomeSidebarController::collapseSidebarOnTimeout);
    if (m_container) {
        const auto changed = [this] { scheduleRebuild(); };
        m_container->watch(languageProvider, this, changed);
        m_container->watch(liveGroupsProvider, this, changed);
        m_container->watch(movieGroupsProvider, this, changed);
        m_container->watch(seriesGroupsProvider, this, changed);
        m_container->watch(localCategoriesProvider, this, changed);
        m_container->watch(allGroupsProvider, this, changed);
        m_container->watch(selectedCategoryProvider, this, changed);
        m_container->watch(favoritesProvider, this, changed);
        m_container->watch(parentalProvider, this, changed);
    }
    resetOpenSections();
    // Called directly rather than queued, so the entries exist as soon as the constructor returns.
    rebuild();
    // initHomeSidebar: without "never", the sidebar narrows after the delay unless touched.
    restartSidebarAutoHide();
}

// disposeHomeSidebar: the timer goes with the controller, so it can never fire on a gone sidebar.
HomeSidebarController::~HomeSidebarController() = default;

int HomeSidebarController::autoHideDelayMs() const
{
    // The setting's own fallback serves when there is no container or it has no box store.
    qint64 seconds = SettingsKeys::sidebarAutohideDelay.fallback;
    if (m_container && m_container->boxStore())
        seconds = Settings::of(*m_container).value(SettingsKeys::sidebarAutohideDelay);
    if (seconds < 0)
        return -1;
    if (seconds == 0)
        return 300;
    // Capped at a day before the conversion to int: 5 gives 5000 ms, and 100000 gives 86400000 ms.
    // Without the cap a large setting would not fit an int of milliseconds.
    return int(std::min<qint64>(seconds, 24 * 3600) * 1000);
}

void HomeSidebarController::restartSidebarAutoHide()
{
    // Remembered so that stateChanged goes out only when the pending state flips; restarting a
    // running timer says nothing. With a negative delay, a narrow sidebar or the focus inside,
    // this call only stops the timer.
    const bool wasPending = m_autoHide.isActive();
    m_autoHide.stop();
    const int delay = autoHideDelayMs();
    if (delay >= 0 && !m_collapsed && !m_focusInside)
        m_autoHide.start(delay);
    if (wasPending != m_autoHide.isActive())
        Q_EMIT stateChanged();
}

void HomeSidebarController::collapseSidebarOnTimeout()
{
    if (m_collapsed)
        return;
    // Closed before setCollapsed, whose single stateChanged then covers both changes.
    m_toolsOpen = false;
    setCollapsed(true);
}

void HomeSidebarController::wakeSidebar()
{
    restartSidebarAutoHide();
    if (m_collapsed)
        setCollapsed(false);
}

void HomeSidebarController::expandSidebarOnHover()
{
    // setCollapsed emits stateChanged itself, so the other branch is needed only when the sidebar
    // was already wide and the stopped timer is all that changed.
    const bool wasPending = m_autoHide.isActive();
    m_autoHide.stop();
    if (m_collapsed)
        setCollapsed(false);
    else if (wasPending)
        Q_EMIT stateChanged();
}

void HomeSidebarController::setFocusInside(bool inside)
{
    if (inside == m_focusInside)
        return;
    // Stored before the calls below, because restartSidebarAutoHide reads it and would otherwise
    // refuse to start when the focus leaves.
    m_focusInside = inside;
    if (inside)
        expandSidebarOnHover();
    else
        restartSidebarAutoHide();
}

void HomeSidebarController::toggleSidebar()
{
    if (m_collapsed) {
        setCollapsed(false);
        // Must follow the widening: the timer does not start while m_collapsed is true.
        restartSidebarAutoHide();
        return;
    }
    m_toolsOpen = false;
    m_autoHide.stop();
    setCollapsed(true);
}

void HomeSidebarController::toggleToolsMenu()
{
    wakeSidebar();
    m_toolsOpen = !m_toolsOpen;
    Q_EMIT stateChanged();
}

void HomeSidebarController::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    if (!collapsed) {
        // With the shown sections forgotten, rebuild judges each one as new: those holding the
        // selected category open, the others close. What the user opened before the sidebar
        // narrowed is therefore not kept.
        m_shownSections.clear();
        resetOpenSections();
    }
    // The entries are rebuilt before the signal, so whoever reacts to it finds them already in the
    // new form.
    rebuild();
    Q_EMIT stateChanged();
}

QString HomeSidebarController::selectedCategory() const
{
    auto *selected = holderOf(m_container.data(), selectedCategoryProvider);
    return selected ? selected->value() : AllCategory;
}

void HomeSidebarController::select(const QString &category)
{
    if (auto *selected = holderOf(m_container.data(), selectedCategoryProvider))
        selected->select(category);
}

void HomeSidebarController::selectSidebarEntry(const QString &key)
{
    wakeSidebar();
    select(key);
}

void HomeSidebarController::selectCategoryWithPin(const QString &name)
{
    wakeSidebar();
    auto *lock = holderOf(m_container.data(), parentalProvider);
    if (lock && lock->isLocked(name)) {
        // One request is held at a time: asking for another locked category before the answer
        // replaces this one.
        m_pendingCategory = name;
        Q_EMIT pinRequested(name);
        return;
    }
    select(name);
}

void HomeSidebarController::finishPinRequest(bool unlocked)
{
    // Emptied before the answer is looked at, so a refusal also drops the request and a second
    // answer finds nothing to select.
    const QString name = std::exchange(m_pendingCategory, QString());
    if (!unlocked || name.isEmpty())
        return;
    // Opened by the PIN for the rest of the run: its items show again, here and in every list.
    if (auto *lock = holderOf(m_container.data(), parentalProvider))
        lock->unlockForSession(name);
    // Comes after the unlocking, so the category is already open when its selection is published.
    select(name);
}

void HomeSidebarController::toggleSection(const QString &sectionId)
{
    // Only the open set changes. The id stays in m_shownSections, which is why the rebuild below
    // keeps the user's choice instead of judging the section anew.
    if (m_openSections.contains(sectionId))
        m_openSections.remove(sectionId);
    else
        m_openSections.insert(sectionId);
    restartSidebarAutoHide();
    rebuild();
}

void HomeSidebarController::resetOpenSections()
{
    m_openSections.clear();
}

void HomeSidebarController::scheduleRebuild()
{
    // Several providers changing in one go, such as all the group lists after a load, share one
    // queued rebuild. The call has this object as its context, so Qt drops it if the controller is
    // destroyed first.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void HomeSidebarController::rebuild()
{
    // Cleared first, so a change signalled while this runs queues another rebuild.
    m_rebuildPending = false;
    StateContainer *c = m_container.data();
    SidebarInputs in;
    auto *language = holderOf(c, languageProvider);
    in.language = language ? language->value() : QStringLiteral("fr");
    in.selected = selectedCategory();
    auto *favorites = holderOf(c, favoritesProvider);
    in.favoritesCount = favorites ? favorites->count() : 0;
    auto *local = holderOf(c, localCategoriesProvider);
    in.local = local ? local->value() : QStringList();
    in.live = listOf(c, liveGroupsProvider);
    in.movies = listOf(c, movieGroupsProvider);
    in.series = listOf(c, seriesGroupsProvider);
    in.all = listOf(c, allGroupsProvider);
    if (auto *lock = holderOf(c, parentalProvider))
        in.lock = lock->value();
    in.collapsed = m_collapsed;
    // Neither set is touched while narrow; widening starts them afresh.
    if (!m_collapsed) {
        // A section shown anew starts open exactly when it holds the selected category; one
        // already shown keeps what the user made of it.
        for (const QString &id : SidebarSectionIds) {
            const QStringList &names = sectionNames(in, id);
            if (names.isEmpty()) {
                // An emptied section is forgotten, so it is judged anew when it returns: if a
                // reload empties the movies and brings them back with the selected category among
                // them, the section opens.
                m_shownSections.remove(id);
                continue;
            }
            if (m_shownSections.contains(id))
                continue;
            m_shownSections.insert(id);
            if (names.contains(in.selected))
                m_openSections.insert(id);
            else
                m_openSections.remove(id);
        }
    }
    in.openSections = m_openSections;
    m_entries.setEntries(buildSidebarEntries(in));
    Q_EMIT entriesChanged();
}

bool HomeSidebarController::favoritesAmber() const
{
    auto *language = holderOf(m_container.data(), languageProvider);
    const QString code = language ? language->value() : QStringLiteral("fr");
    // Looks at the translated text, not the language code, and is case-sensitive.
    return translate(code, QStringLiteral("favorites")).contains(QStringLiteral("Fav"));
}

QVariantList HomeSidebarController::tools() const
{
    auto *language = holderOf(m_container.data(), languageProvider);
    const QString code = language ? language->value() : QStringLiteral("fr");
    QVariantList list;
    // Labels are translated at each read, and entriesChanged, sent by every rebuild, makes the
    // view read them again after a language change.
    for (const SidebarTool &t : featureTables().sidebarTools)
        list.append(QVariantMap{{QStringLiteral("id"), t.id},
                                {QStringLiteral("label"), translate(code, t.labelKey)},
                                {QStringLiteral("icon"), t.icon},
                                {QStringLiteral("danger"), t.leavesHome},
                                {QStringLiteral("accessory"), t.accessory},
                                {QStringLiteral("chip"), t.chip}});
    return list;
}

void HomeSidebarController::openToolEntry(const QString &toolId)
{
    wakeSidebar();
    const QList<SidebarTool> &tools = featureTables().sidebarTools;
    // An unknown id has still woken the sidebar by this point.
    const auto tool = std::find_if(tools.cbegin(), tools.cend(), [&](const SidebarTool &t) { return t.id == toolId; });
    if (tool == tools.cend())
        return;
    // Such an entry settles its route only when tapped. No route means nothing opens, and its
    // fixed route and leavesHome are not consulted.
    if (tool->routeAtTap) {
        if (std::optional<Route> route = tool->routeAtTap())
            navigator().push(std::move(*route));
        return;
    }
    if (tool->leavesHome)
        // Nothing stays beneath: back cannot return to this home.
        navigator().replaceAll(tool->route);
    else
        navigator().push(tool->route);
}

} // namespace kelm
