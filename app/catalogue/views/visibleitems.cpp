/*
 * Computes the items the selected category shows. The provider gathers the unlocked index, the
 * category and the stored lists into CatalogueFilters; computeVisibleItems turns the category text
 * into a rule and walks the index, testing each entry against the hidden groups, the rule and the
 * hidden ids. It works from its arguments alone, so the provider's dependencies decide when the
 * list is made again.
 */
#include "catalogue/views/visibleitems.h"

#include "catalogue/views/categorytexts.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/localseries.h"
#include "catalogue/views/selectedcategory.h"
#include "catalogue/views/unlockedcatalogue.h"

namespace kelm {

namespace {

// The rule of a category, in the order the category texts are tested.
struct CategoryRule {
    enum class Kind { Favorites, VirtualKind, Group, All } kind;
    ItemKind itemKind = ItemKind::Live; // VirtualKind: non-local items of this kind
    int slot = -1;                      // Group: items whose group has this number
};

// The fixed texts are tested before group names, so a group bearing one of them cannot be picked
// as a group.
CategoryRule ruleFor(const QString &category, const CatalogueIndex &index)
{
    using K = CategoryRule::Kind;
    if (category == FavoritesCategory)
        return {K::Favorites};
    if (category == AllLiveCategory)
        return {K::VirtualKind, ItemKind::Live};
    if (category == AllFilmsCategory)
        return {K::VirtualKind, ItemKind::Film};
    if (category == AllSeriesCategory)
        return {K::VirtualKind, ItemKind::Series};
    // The two local categories, like any group name, show the items of that group.
    if (category == AllCategory)
        return {K::All};
    return {K::Group, ItemKind::Live, index.slotOf(category)};
}

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

template <typename H>
QStringList listOf(StateContainer &c, const Provider<H> &provider)
{
    Result<H *> holder = c.read(provider);
    return holder ? (*holder)->value() : QStringList();
}

} // namespace

bool isHiddenItem(const ContentItem &item, const QSet<QString> &hiddenGroups, const QSet<QString> &hiddenIds)
{
    return hiddenIds.contains(item.id) || (item.group && hiddenGroups.contains(*item.group));
}

ContentList computeVisibleItems(const CatalogueIndex &index, const CatalogueFilters &filters)
{
    using K = CategoryRule::Kind;
    const CategoryRule rule = ruleFor(filters.category, index);
    // A negative slot names no group, so it must not reach the slot comparison in the loop.
    if (index.isEmpty() || (rule.kind == K::Group && rule.slot < 0)
        || (rule.kind == K::Favorites && filters.favorites.isEmpty()))
        return {};

    // One flag per group number lets the loop test a hidden group by array index instead of
    // hashing its name for each item.
    std::vector<char> hiddenSlot(size_t(index.groups().size()), 0);
    for (const QString &name : filters.hiddenGroups)
        if (const int slot = index.slotOf(name); slot >= 0)
            hiddenSlot[size_t(slot)] = 1;
    const bool checkIds = !filters.hiddenIds.isEmpty();
    // The hash sets only rule ids out. Two ids may share a hash, so a possible match is confirmed
    // against the texts in the filters.
    const IdHashSet hiddenHashes = checkIds ? IdHashSet(filters.hiddenIds) : IdHashSet();
    const IdHashSet favoriteHashes = rule.kind == K::Favorites ? IdHashSet(filters.favorites) : IdHashSet();

    // Cheap array tests first, the id lookups last.
    const ContentList &items = index.items();
    ContentList out;
    // All drops only what is hidden, so the full size is a fair guess; the other rules may keep
    // few items.
    out.reserve(rule.kind == K::All ? items.size() : 0);
    const int n = index.size();
    for (int i = 0; i < n; ++i) {
        // Passes over such entries before items[i] is dereferenced below.
        if (!index.isItem(i))
            continue;
        const int slot = index.groupSlot(i);
        if (slot >= 0 && hiddenSlot[size_t(slot)])
            continue;
        // Inside this switch, continue moves on to the next entry of the loop, while break leads
        // to the hidden-id test after it.
        switch (rule.kind) {
        case K::Favorites:
            if (!favoriteHashes.mayContain(index.idHash(i)) || !filters.favorites.contains(items[size_t(i)]->id))
                continue;
            break;
        case K::VirtualKind:
            if (index.isLocal(i) || index.kind(i) != rule.itemKind)
                continue;
            break;
        case K::Group:
            if (slot != rule.slot)
                continue;
            break;
        case K::All:
            break;
        }
        if (hiddenHashes.mayContain(index.idHash(i)) && filters.hiddenIds.contains(items[size_t(i)]->id))
            continue;
        out.push_back(items[size_t(i)]);
    }

    // Folding comes after the filter, so hidden episodes are missing from their series, and a
    // series with none left does not appear.
    if (filters.category == LocalSeriesGroup) {
        out = groupLocalSeries(out);
        // The series ids are made by the grouping and were not among those tested in the loop, so
        // they need a check of their own.
        if (checkIds)
            std::erase_if(out, [&](const ContentItemPtr &series) { return filters.hiddenIds.contains(series->id); });
    }
    return out;
}

const Provider<ComputedHolder<ContentList>> visibleItemsProvider = computedProvider<ContentList>(
    "visibleItemsProvider",
    [](StateContainer &c) -> ContentList {
        Result<ComputedHolder<CatalogueIndex> *> index = c.read(unlockedCatalogueProvider);
        Result<SelectedCategoryHolder *> category = c.read(selectedCategoryProvider);
        if (!index || !category)
            return {};
        CatalogueFilters filters;
        filters.category = (*category)->value();
        filters.hiddenGroups = toSet(listOf(c, hiddenGroupsProvider));
        filters.hiddenIds = toSet(listOf(c, hiddenChannelsProvider));
        // Only the favourites rule uses this set, so other categories skip building it.
        if (filters.category == FavoritesCategory)
            filters.favorites = toSet(listOf(c, favoritesProvider));
        return computeVisibleItems((*index)->value(), filters);
    },
    unlockedCatalogueProvider, selectedCategoryProvider, hiddenGroupsProvider, favoritesProvider,
    hiddenChannelsProvider);

} // namespace kelm
