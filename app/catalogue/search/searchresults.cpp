/*
 * Turns the held query into three lists of hits. The provider reads the query, the catalogue index
 * and the name index, then the two sets of exclusions, and hands them to the search. The search
 * scans the names for the needle, drops excluded rows, sorts the remaining row numbers by kind and
 * builds the lists last. Row numbers tie it together: a row found in the name index must mean the
 * same item in the catalogue index.
 */
#include "catalogue/search/searchresults.h"

#include "catalogue/search/searchquery.h"
#include "catalogue/views/unlockedcatalogue.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"

namespace kelm {

namespace {

bool isSearchSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

} // namespace

std::shared_ptr<const ContentList> SearchResults::empty()
{
    // One list shared by the default-made results, so their three pointers can be followed without
    // a null check.
    static const auto none = std::make_shared<const ContentList>();
    return none;
}

QString searchNeedle(const QString &query)
{
    const QString lowered = query.toLower();
    qsizetype begin = 0;
    qsizetype end = lowered.size();
    // A query of white space alone brings begin up to end and gives an empty needle; the second
    // loop then stops at once.
    while (begin < end && isSearchSpace(lowered[begin]))
        ++begin;
    while (end > begin && isSearchSpace(lowered[end - 1]))
        --end;
    return lowered.mid(begin, end - begin);
}

SearchResults searchCatalogue(const QString &query, const CatalogueIndex &index, const SearchNameIndex &names,
                              const SearchExclusions &excluded)
{
    const QString needle = searchNeedle(query);
    // The length test also keeps an empty needle from forEachMatch, which does not accept one.
    // Unequal sizes mean that the two indexes come from different lists, so rows of one would name
    // the wrong items in the other.
    if (needle.size() < MinimumSearchLength || index.isEmpty() || names.size() != index.size())
        return {};

    std::vector<char> hiddenSlot(size_t(index.groups().size()), 0);
    // Group names are resolved to slots once, so each hit costs an array read instead of a string
    // lookup. A hidden group that this catalogue lacks has no slot and is skipped.
    for (const QString &group : excluded.hiddenGroups)
        if (const int slot = index.slotOf(group); slot >= 0)
            hiddenSlot[size_t(slot)] = 1;
    const IdHashSet hiddenHashes(excluded.hiddenIds);
    const bool checkIds = !excluded.hiddenIds.isEmpty();

    // The rows of the hits first, in buffers kept from one keystroke to the next: the lists
    // are then made once at their final size rather than grown.
    thread_local std::vector<int> rows[3];
    for (std::vector<int> &r : rows)
        r.clear();
    const ContentList &items = index.items();
    const QByteArray utf8 = needle.toUtf8();
    names.forEachMatch(utf8, [&](int i) {
        if (!index.isItem(i))
            return;
        if (const int slot = index.groupSlot(i); slot >= 0 && hiddenSlot[size_t(slot)])
            return;
        // The stored hash rules out most ids cheaply; the exact lookup after it decides, so two
        // ids with the same hash are not confused.
        if (checkIds && hiddenHashes.mayContain(index.idHash(i)) && excluded.hiddenIds.contains(items[size_t(i)]->id))
            return;
        const ItemKind kind = index.kind(i);
        // Row lists 0, 1 and 2 are live, films and series: a hit of any other kind lands in 0.
        rows[kind == ItemKind::Film ? 1 : kind == ItemKind::Series ? 2 : 0].push_back(i);
    });

    // Hits share the list's ownership rather than each item's own: handing out a hundred
    // thousand of them then touches one counter, not a hundred thousand scattered ones.
    const std::shared_ptr<const ContentList> &list = index.sharedItems();
    const auto tab = [&](const std::vector<int> &hits) {
        ContentList out;
        out.reserve(hits.size());
        for (int i : hits) {
            if (list)
                out.emplace_back(list, items[size_t(i)].get());
            else
                out.push_back(items[size_t(i)]);
        }
        return std::make_shared<const ContentList>(std::move(out));
    };
    SearchResults results;
    results.live = tab(rows[0]);
    results.movies = tab(rows[1]);
    results.series = tab(rows[2]);
    return results;
}

const Provider<ComputedHolder<SearchResults>> searchResultsProvider = computedProvider<SearchResults>(
    "searchResultsProvider",
    [](StateContainer &c) -> SearchResults {
        Result<SearchQueryHolder *> query = c.read(searchQueryProvider);
        Result<ComputedHolder<CatalogueIndex> *> index = c.read(unlockedCatalogueProvider);
        Result<ComputedHolder<SearchNameIndex> *> names = c.read(searchNameIndexProvider);
        if (!query || !index || !names)
            return {};
        // A query that is too short leaves here, before the hidden sets are fetched.
        if (searchNeedle((*query)->value()).size() < MinimumSearchLength)
            return {};
        SearchExclusions excluded;
        excluded.hiddenGroups = heldTextSet(c, hiddenGroupsProvider);
        excluded.hiddenIds = heldTextSet(c, hiddenChannelsProvider);
        return searchCatalogue((*query)->value(), (*index)->value(), (*names)->value(), excluded);
    },
    searchQueryProvider, unlockedCatalogueProvider, searchNameIndexProvider, hiddenGroupsProvider,
    hiddenChannelsProvider);

} // namespace kelm
