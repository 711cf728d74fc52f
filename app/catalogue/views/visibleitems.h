#pragma once

#include "catalogue/views/catalogueindex.h"
#include "core/state/computedholder.h"

#include <QSet>
#include <QString>

namespace kelm {

// What decides which items a category shows.
struct CatalogueFilters {
    QString category;
    QSet<QString> hiddenGroups;
    QSet<QString> hiddenIds;
    QSet<QString> favorites;
};

// Hidden by its id, or by its group (an item without a group is never hidden by group).
bool isHiddenItem(const ContentItem &item, const QSet<QString> &hiddenGroups, const QSet<QString> &hiddenIds);

// The items of the category that are not hidden, in content-list order; under the local series
// category the episodes folded into one item per series (a series whose own id is hidden is
// left out too, so hiding a series tile takes it away). One pass over the index.
ContentList computeVisibleItems(const CatalogueIndex &index, const CatalogueFilters &filters);

// The visible items of the selected category, out of what the parental lock lets through
// (unlockedCatalogueProvider); empty while the content list loads or failed.
extern const Provider<ComputedHolder<ContentList>> visibleItemsProvider;

} // namespace kelm
