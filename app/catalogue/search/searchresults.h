#pragma once

#include "catalogue/search/searchnameindex.h"
#include "catalogue/views/catalogueindex.h"
#include "core/state/computedholder.h"

#include <QSet>
#include <QString>

#include <memory>

namespace kelm {

// The hits of one search, filed in three tabs. Each list keeps content-list order.
struct SearchResults {
    std::shared_ptr<const ContentList> live = empty();   // every kind but films and series
    std::shared_ptr<const ContentList> movies = empty(); // "movie" and "vod"
    std::shared_ptr<const ContentList> series = empty();

    bool isEmpty() const { return live->empty() && movies->empty() && series->empty(); }

    // The same items in the same places (not copies that look alike).
    friend bool operator==(const SearchResults &a, const SearchResults &b)
    {
        return *a.live == *b.live && *a.movies == *b.movies && *a.series == *b.series;
    }

private:
    static std::shared_ptr<const ContentList> empty();
};

// What the search leaves out: the items hidden by id (every account) and those of the active
// account's hidden groups (an item without a group is never hidden by group).
struct SearchExclusions {
    QSet<QString> hiddenGroups;
    QSet<QString> hiddenIds;
};

// The query as it is matched: lower-cased, then white space trimmed at both ends (a
// byte-order mark counts as white space).
QString searchNeedle(const QString &query);

// Queries shorter than this (in UTF-16 code units, after searchNeedle) find nothing.
inline constexpr int MinimumSearchLength = 2;

// Every item whose lower-cased name contains the needle, in one pass over `names` (made from
// `index`), filed by kind and left out when excluded. There is no limit on the number of hits.
SearchResults searchCatalogue(const QString &query, const CatalogueIndex &index, const SearchNameIndex &names,
                              const SearchExclusions &excluded = {});

// The visible hits of the held query over the whole content list (every category, every
// account, local media included); empty while the content list loads or failed. Recomputed on
// every change of the query, the content list, the hidden groups or the hidden ids.
extern const Provider<ComputedHolder<SearchResults>> searchResultsProvider;

} // namespace kelm
