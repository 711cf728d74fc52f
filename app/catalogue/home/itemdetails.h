#pragma once

#include "core/records/contentitem.h"

#include <memory>

namespace kelm {

// Where a film-like item (isFilmLike: a film or a series) opens from a catalogue screen: the
// film details dialog, whose play action then opens the player on `list` at `index`.
// Until a details dialog is installed, the item plays at once.
class ItemDetails {
public:
    virtual ~ItemDetails() = default;
    virtual void showItemDetails(ContentItemPtr item, int index, ContentList list) = 0;
};

// The installed details; until one is, the one that plays the item through the navigator.
ItemDetails &itemDetails();
// Replaces the installed details; null puts the playing one back.
void installItemDetails(std::shared_ptr<ItemDetails> details);

} // namespace kelm
