#pragma once

#include "catalogue/views/catalogueindex.h"
#include "core/state/computedholder.h"

#include <QSet>
#include <QStringList>

namespace kelm {

// The sidebar's list of one kind (live, film or series): the groups of the non-local items of
// that kind, hidden groups left out, items without a group under "Autre", sorted by the saved
// order, headed by the kind's virtual category when not empty.
QStringList typedGroupList(const CatalogueIndex &index, ItemKind kind, const QSet<QString> &hiddenGroups,
                           const QStringList &order);

// Every group of the non-local items, hidden ones included, items without a group under
// "Inconnu", sorted by the saved order; no header.
QStringList allGroupList(const CatalogueIndex &index, const QStringList &order);

// The four lists; empty while the content list loads or failed.
extern const Provider<ComputedHolder<QStringList>> liveGroupsProvider;
extern const Provider<ComputedHolder<QStringList>> movieGroupsProvider;
extern const Provider<ComputedHolder<QStringList>> seriesGroupsProvider;
extern const Provider<ComputedHolder<QStringList>> allGroupsProvider;

} // namespace kelm
