#pragma once

#include "catalogue/search/globalsearch.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// Behind the search page: the search over the whole catalogue (three tabs of visible hits),
// the tab shown, what a tap and a long press do, and the sheet of a held hit.
//
// Hits follow every keystroke synchronously, so a result can never belong to an older query;
// once the page goes, its controller and search go with it and nothing arrives later.
class SearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::GlobalSearch *search READ search CONSTANT)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(kelm::ContentItemModel *currentModel READ currentModel NOTIFY currentTabChanged)
    // Channel tiles on the live tab, posters on the films and series tabs.
    Q_PROPERTY(bool posterStyle READ posterStyle NOTIFY currentTabChanged)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetName READ sheetName NOTIFY sheetChanged)
    // Whether the held item was a favourite when the sheet opened (which entry it offers).
    Q_PROPERTY(bool sheetWasFavorite READ sheetWasFavorite NOTIFY sheetChanged)

public:
    explicit SearchController(QObject *parent = nullptr);
    SearchController(StateContainer *container, QObject *parent);

    GlobalSearch *search() const { return m_search; }
    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    ContentItemModel *currentModel() const;
    bool posterStyle() const { return m_currentTab != GlobalSearch::LiveTab; }
    bool sheetOpen() const { return !m_sheetId.isEmpty(); }
    QString sheetName() const { return m_sheetName; }
    bool sheetWasFavorite() const { return m_sheetWasFavorite; }

    // A tap on a hit of the tab shown: a film or series opens its details, anything else plays
    // alone.
    Q_INVOKABLE void openResult(int row);
    // A long press: the sheet of that hit.
    Q_INVOKABLE void holdResult(int row);
    // The sheet's entries; each closes the sheet.
    Q_INVOKABLE void toggleSheetFavorite();
    Q_INVOKABLE void hideSheetItem();
    Q_INVOKABLE void closeSheet();

    // The back control: the sheet first, then the page.
    Q_INVOKABLE void close();
    // A remote action on the page: back closes; true when handled.
    Q_INVOKABLE bool handleAction(int action);

Q_SIGNALS:
    void currentTabChanged();
    void sheetChanged();

private:
    StateContainer *m_container;
    GlobalSearch *m_search = nullptr;
    int m_currentTab = GlobalSearch::LiveTab;
    QString m_sheetId;
    QString m_sheetName;
    bool m_sheetWasFavorite = false;
};

} // namespace kelm
