/*
 * Connects the container's search query and results to three list models, one per tab. Text goes
 * to the query provider and is read back from there, with no copy kept here; the results arrive
 * through a watch on their provider, and showResults() deals them out to the tabs. A tapped hit is
 * looked up in its tab's model and sent either to the details signal or to the player.
 */
#include "catalogue/search/globalsearch.h"

#include "catalogue/search/searchquery.h"
#include "catalogue/search/searchresults.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "core/navigation/navigator.h"

namespace kelm {

GlobalSearch::GlobalSearch(StateContainer &container, QObject *parent)
    : QObject(parent), m_container(container), m_live(new ContentItemModel(this)),
      m_movies(new ContentItemModel(this)), m_series(new ContentItemModel(this))
{
    m_container.get(searchQueryProvider).setQuery(QString());
    m_container.watch(searchQueryProvider, this, [this] { Q_EMIT queryChanged(); });
    m_container.watch(searchResultsProvider, this, [this] { showResults(); });
    for (ContentItemModel *tab : {m_live, m_movies, m_series})
        tab->followFavorites(m_container, favoritesProvider);
    showResults();
}

QString GlobalSearch::query() const
{
    return m_container.get(searchQueryProvider).value();
}

void GlobalSearch::setQuery(const QString &text)
{
    m_container.get(searchQueryProvider).setQuery(text);
}

void GlobalSearch::showResults()
{
    Result<ComputedHolder<SearchResults> *> results = m_container.read(searchResultsProvider);
    // A failed read falls back to a default-constructed SearchResults, so hits from an earlier
    // query do not stay on screen.
    const SearchResults found = results ? (*results)->value() : SearchResults();
    // The counts are read straight from the models, so the old ones must be taken before setItems.
    // Comparing afterwards gives one signal even when several tabs change.
    const int before[] = {liveCount(), movieCount(), seriesCount()};
    m_live->setItems(found.live);
    m_movies->setItems(found.movies);
    m_series->setItems(found.series);
    if (before[0] != liveCount() || before[1] != movieCount() || before[2] != seriesCount())
        Q_EMIT countsChanged();
}

ContentItemModel *GlobalSearch::model(Tab tab) const
{
    switch (tab) {
    case LiveTab: return m_live;
    case MoviesTab: return m_movies;
    case SeriesTab: return m_series;
    }
    // Reached by a number outside the enum; itemAt() then returns null and openResult() does
    // nothing.
    return nullptr;
}

ContentItemPtr GlobalSearch::itemAt(Tab tab, int row) const
{
    ContentItemModel *tabModel = model(tab);
    return tabModel ? tabModel->itemAt(row) : nullptr;
}

void GlobalSearch::openResult(Tab tab, int row)
{
    ContentItemPtr item = itemAt(tab, row);
    if (!item)
        return;
    if (isFilmLike(item->kind())) {
        Q_EMIT detailsRequested(std::move(item));
        return;
    }
    // The list holds this hit alone, hence index 0.
    navigator().openPlayer(ContentList{std::move(item)}, 0);
}

bool GlobalSearch::isFavorite(const QString &id) const
{
    return m_container.get(favoritesProvider).contains(id);
}

void GlobalSearch::toggleFavorite(const QString &id)
{
    m_container.get(favoritesProvider).toggleFavorite(id);
}

void GlobalSearch::hideItem(const QString &id)
{
    m_container.get(hiddenChannelsProvider).hideItem(id);
    showResults(); // now, not at the next turn of the event loop
}

} // namespace kelm
