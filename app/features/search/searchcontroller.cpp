#include "features/search/searchcontroller.h"

#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "core/state/statecontainer.h"
#include "features/search/logging.h"

#include <algorithm>

namespace kelm {

SearchController::SearchController(QObject *parent) : SearchController(StateContainer::current(), parent) {}

SearchController::SearchController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    if (!m_container) {
        qCWarning(lcSearch) << "🔍 Recherche sans état de l'application";
        return;
    }
    m_search = new GlobalSearch(*m_container, this);
    // A film or series opens its details; playing from there plays it alone.
    connect(m_search, &GlobalSearch::detailsRequested, this,
            [](const ContentItemPtr &item) { navigator().push(Routes::filmDetails(ContentList{item}, 0)); });
}

void SearchController::setCurrentTab(int tab)
{
    tab = std::clamp(tab, int(GlobalSearch::LiveTab), int(GlobalSearch::SeriesTab));
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    Q_EMIT currentTabChanged();
}

ContentItemModel *SearchController::currentModel() const
{
    if (!m_search)
        return nullptr;
    switch (m_currentTab) {
    case GlobalSearch::MoviesTab: return m_search->movies();
    case GlobalSearch::SeriesTab: return m_search->series();
    default: return m_search->live();
    }
}

void SearchController::openResult(int row)
{
    if (m_search)
        m_search->openResult(GlobalSearch::Tab(m_currentTab), row);
}

void SearchController::holdResult(int row)
{
    const ContentItemPtr item = m_search ? m_search->itemAt(GlobalSearch::Tab(m_currentTab), row) : nullptr;
    if (!item || item->id.isEmpty())
        return;
    m_sheetId = item->id;
    m_sheetName = item->name;
    m_sheetWasFavorite = m_search->isFavorite(item->id);
    Q_EMIT sheetChanged();
}

void SearchController::toggleSheetFavorite()
{
    if (!sheetOpen())
        return;
    m_search->toggleFavorite(m_sheetId);
    closeSheet();
}

void SearchController::hideSheetItem()
{
    if (!sheetOpen())
        return;
    qCInfo(lcSearch).noquote() << "🙈 Masqué depuis la recherche: " + m_sheetName;
    m_search->hideItem(m_sheetId);
    closeSheet();
}

void SearchController::closeSheet()
{
    if (!sheetOpen())
        return;
    m_sheetId.clear();
    m_sheetName.clear();
    m_sheetWasFavorite = false;
    Q_EMIT sheetChanged();
}

void SearchController::close()
{
    if (sheetOpen()) {
        closeSheet();
        return;
    }
    navigator().pop();
}

bool SearchController::handleAction(int action)
{
    if (action != int(AppAction::back))
        return false;
    close();
    return true;
}

} // namespace kelm
