#pragma once

#include "core/box/boxvalue.h"
#include "core/records/contentitem.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace kelm {

// What one of the four multi-view slots holds and keeps across runs.
struct StoredSlot {
    ContentItemPtr item; // none: an empty slot
    std::optional<QString> audioDevice; // none: the engine's default output
    double volume = 100;
    std::optional<QString> profileId;
    std::optional<QString> groupContext; // the group the item was picked in; zapping steps through it
};

inline constexpr int MultiViewSlotCount = 4;
using MultiViewLayout = std::array<StoredSlot, MultiViewSlotCount>;

// The stored form of "multiview_slots": four entries in slot order, none for an empty slot, a
// map of id, name, url, group, logo, type ("live" for an item without one), is_local,
// audioDevice, volume, profileId and groupContext, in that order, for a filled one.
BoxValue::List encodeMultiViewLayout(const MultiViewLayout &layout);

struct DecodedMultiViewLayout {
    MultiViewLayout layout;
    // Entries that could not be read; their slots are empty.
    QList<int> skippedSlots;
};

// The slots of a stored value. Not a list: four empty slots. Missing entries and entries beyond
// the fourth: empty / ignored. An entry that is not a map, lacks a text id or url, or holds a
// field of another kind is skipped (logged), and the others are still read.
DecodedMultiViewLayout decodeMultiViewLayout(const std::optional<BoxValue::List> &stored);

} // namespace kelm
