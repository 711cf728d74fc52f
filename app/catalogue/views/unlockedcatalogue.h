#pragma once

#include "catalogue/views/catalogueindex.h"
#include "core/state/computedholder.h"

#include <QStringList>

namespace kelm {

// The index without the items of the groups the parental lock keeps out (`lockedGroups`, as
// ParentalState::groupsLockedNow gives them). Locking "Inconnu", the name the lock's list of
// groups gives items without a group, keeps those out too.
CatalogueIndex withoutLockedGroups(const CatalogueIndex &index, const QStringList &lockedGroups);

// The catalogue as every list of items sees it: the content list's index without the items
// the parental lock keeps out now (groups locked and not opened by the PIN during this run).
// The grid with its virtual categories and favourites, the home rows and continue watching
// read through it, and so must every later list of items (search, zapping). Only the lists of
// groups read the whole index: the sidebar shows a locked group with its lock, and the lock's
// own settings list every group. Republished when the lock changes.
extern const Provider<ComputedHolder<CatalogueIndex>> unlockedCatalogueProvider;

} // namespace kelm
