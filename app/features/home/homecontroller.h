#pragma once

#include "catalogue/models/contentitemmodel.h"
#include "catalogue/models/continuewatchingmodel.h"
#include "core/clock.h"
#include "core/records/contentitem.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kelm {

class StateContainer;

// What the home screen does: its header (title, language menu, reload, export, quit), which
// body it shows, the rows and the grid as models over the published lists, selection mode
// and its actions, the backdrop of the rows, how an item opens, and what starts after the
// screen's first frame. The screen only lays it out.
class HomeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString category READ category NOTIFY categoryChanged)
    Q_PROPERTY(bool allCategory READ allCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString title READ title NOTIFY categoryChanged)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged)
    // The accounts the last load could not fetch, with their reasons ("" when none).
    Q_PROPERTY(QString failedAccounts READ failedAccounts NOTIFY bodyChanged)
    Q_PROPERTY(kelm::ContentItemModel *grid READ grid CONSTANT)
    Q_PROPERTY(kelm::ContentItemModel *recentMovies READ recentMovies CONSTANT)
    Q_PROPERTY(kelm::ContentItemModel *recentSeries READ recentSeries CONSTANT)
    Q_PROPERTY(kelm::ContinueWatchingModel *continueWatching READ continueWatching CONSTANT)
    Q_PROPERTY(bool rowsEmpty READ rowsEmpty NOTIFY rowsChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionLabel READ selectionLabel NOTIFY selectionChanged)
    Q_PROPERTY(QString contentLanguage READ shownContentLanguage NOTIFY contentLanguageChanged)
    Q_PROPERTY(QStringList languageCodes READ languageCodes CONSTANT)
    Q_PROPERTY(QStringList languageLabels READ languageLabels CONSTANT)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY backdropChanged)
    Q_PROPERTY(bool autoLaunched READ autoLaunched NOTIFY autoLaunchedChanged)
    // The screen item: the start-up runs after the first frame of its window.
    Q_PROPERTY(QQuickItem *screen READ screen WRITE setScreen NOTIFY screenChanged)

public:
    // What fills the body, from the content list and the category.
    enum Body {
        Loading,   // a spinner
        Failed,    // "Erreur: " and the error
        Configure, // the content list is empty: the configure prompt
        Rows,      // "All": the home rows
        NoResult,  // nothing of the category is visible
        Grid,      // the category's grid
    };
    Q_ENUM(Body)

    // The home rows, and the category grid as the place of a tile.
    enum Row { ContinueRow, MoviesRow, SeriesRow, GridTiles };
    Q_ENUM(Row)

    static constexpr int BackdropClearDelayMs = 200;

    explicit HomeController(QObject *parent = nullptr);
    // Tests give their own container; the screen uses the process's one.
    explicit HomeController(StateContainer *container, QObject *parent = nullptr,
                            const Clock &clock = systemClock());
    ~HomeController() override;

    QString category() const;
    bool allCategory() const;
    // "Accueil" for "All", else the category text.
    QString title() const;
    Body body() const;
    QString errorText() const;
    ContentItemModel *grid() { return &m_grid; }
    ContentItemModel *recentMovies() { return &m_recentMovies; }
    ContentItemModel *recentSeries() { return &m_recentSeries; }
    ContinueWatchingModel *continueWatching() { return &m_continueWatching; }
    // None of the three rows has anything: "Aucun contenu trouvé."
    bool rowsEmpty() const;
    bool selectionMode() const { return m_selectionMode; }
    int selectedCount() const { return int(m_selected.size()); }
    QStringList selectedIds() const { return m_selected; }
    // "3 sélectionné(s)"
    QString selectionLabel() const;
    // The menu's value: the content-language code when it is one of the menu's nine, else "ALL".
    QString shownContentLanguage() const;
    static QStringList languageCodes();
    static QStringList languageLabels();
    QString backdropUrl() const { return m_backdropUrl; }
    bool autoLaunched() const { return m_autoLaunched; }
    void markAutoLaunched();
    QQuickItem *screen() const { return m_screen; }
    void setScreen(QQuickItem *screen);

    // Opening: in selection mode a tap toggles the item; a film-like item opens its details,
    // any other plays, on the list it was picked from. When the player closes, the tile of the
    // item it showed last is asked for (`tileFocusRequested`).
    void openContentItem(const ContentItemPtr &item, int index, ContentList list);
    // Where the item `id` has its tile in the body shown: `tileFocusRequested` with the row (or
    // GridTiles) and the index there; false, and nothing said, when the body shows none.
    bool focusTileOf(const QString &id);
    Q_INVOKABLE void openGridItem(int row);
    Q_INVOKABLE void openRowItem(int row, int index);
    // Long press: toggles in selection mode, else starts it with this item alone.
    void onTileLongPress(const ContentItemPtr &item);
    Q_INVOKABLE void holdGridItem(int row);
    Q_INVOKABLE void holdRowItem(int row, int index);

    Q_INVOKABLE bool isSelected(const QString &id) const { return m_selectedSet.contains(id); }
    Q_INVOKABLE void enterSelectionMode(const QString &id);
    Q_INVOKABLE void toggleItemSelection(const QString &id);
    Q_INVOKABLE void leaveSelectionMode();
    // "Favoris": every selected id that is no favourite yet becomes one; the amber bar counts
    // the whole selection. Then selection mode ends.
    Q_INVOKABLE void favoriteSelectedItems();
    // "Masquer": every selected id is hidden; the red bar counts the selection. Then selection
    // mode ends.
    Q_INVOKABLE void hideSelectedItems();

    // A poster's hover report: an address shows at once; none (or "") clears it 200 ms later,
    // unless another address comes first.
    Q_INVOKABLE void setHomeBackdrop(const QVariant &url);
    // The menu's choice: published and stored under content_lang; none changes nothing.
    Q_INVOKABLE void setContentLanguage(const QVariant &code);
    // "Mise à jour playlist": the playlist of m3u_url, when set, loads again (not awaited).
    Q_INVOKABLE void reloadPlaylist();
    QString failedAccounts() const;
    // The header's search box: the search page.
    Q_INVOKABLE void openSearch();
    // A continue-watching card's removal: its position goes from the resume store.
    Q_INVOKABLE void removeContinueWatchingEntry(const QString &itemId);
    // The configure prompt: the settings on their general tab.
    Q_INVOKABLE void openSettings();
    // Ends the process with exit code 0 through the event loop, so queued box writes reach
    // their files first.
    Q_INVOKABLE void quit();
    // A screen action that reached the screen: back leaves selection mode. True when answered.
    Q_INVOKABLE bool handleAction(int action);
    // What the first frame starts (the window calls it through `screen`; tests call it).
    Q_INVOKABLE void firstFrameShown();

    void setExitFunction(std::function<void(int)> exit) { m_exit = std::move(exit); }
    StateContainer *container() const { return m_container; }

Q_SIGNALS:
    void categoryChanged();
    void bodyChanged();
    void rowsChanged();
    void selectionChanged();
    void contentLanguageChanged();
    void backdropChanged();
    void autoLaunchedChanged();
    void screenChanged();
    // The keys go to this tile: `row` is a Row (GridTiles for the grid).
    void tileFocusRequested(int row, int index);

private:
    QCoro::Task<> playThenFollow(ContentList list, int index);
    void watchState();
    void selectionUpdated();
    void applyBackdrop(const QString &url);
    std::shared_ptr<const ContentList> rowList(int row) const;

    QPointer<StateContainer> m_container;
    ContentItemModel m_grid;
    ContentItemModel m_recentMovies;
    ContentItemModel m_recentSeries;
    ContinueWatchingModel m_continueWatching;
    bool m_selectionMode = false;
    QStringList m_selected;
    QSet<QString> m_selectedSet;
    QString m_backdropUrl;
    QTimer m_backdropClear;
    bool m_autoLaunched = false;
    bool m_firstFrameSeen = false;
    QPointer<QQuickItem> m_screen;
    std::function<void(int)> m_exit;
};

} // namespace kelm
