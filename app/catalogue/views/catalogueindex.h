#pragma once

#include "catalogue/views/idhashset.h"
#include "core/records/contentitem.h"
#include "core/state/computedholder.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace kelm {

inline constexpr quint8 kindBit(ItemKind kind) { return quint8(1u << unsigned(kind)); }

struct ItemFacts {
    ItemKind kind = ItemKind::Live;
    bool local = false; // extra "is_local" is the boolean true
};

ItemFacts itemFacts(const ContentItem &item);

// What every catalogue view needs to know of each item, worked out in one pass whenever the
// content list changes: its kind, whether it is local, its group as a number and a hash of its
// id. The views then recompute from these arrays and from sets, never by searching lists, and
// touch an item only when it is shown.
// It shares the content list's items; it copies none of them.
class CatalogueIndex {
public:
    // No data: the content list loads, failed, or is empty.
    CatalogueIndex() = default;
    explicit CatalogueIndex(std::shared_ptr<const ContentList> items);

    const ContentList &items() const;
    // The list itself, shared (null without data): lets a view hand out items that keep the
    // whole list alive instead of each its own.
    const std::shared_ptr<const ContentList> &sharedItems() const { return m_items; }
    int size() const { return int(m_facts.size()); }
    bool isEmpty() const { return m_facts.empty(); }

    // False for a null entry of the list, which no view shows.
    bool isItem(int i) const { return !(m_facts[i] & NullBit); }
    ItemKind kind(int i) const { return ItemKind(m_facts[i] & KindMask); }
    bool isLocal(int i) const { return m_facts[i] & LocalBit; }
    // The item's group number, -1 without a group.
    int groupSlot(int i) const { return m_slots[i]; }
    // itemIdHash of the item's id.
    quint64 idHash(int i) const { return m_idHashes[i]; }

    // The distinct group texts, numbered in order of first appearance.
    const QStringList &groups() const { return m_groups; }
    // The number of a group text, -1 when no item has it.
    int slotOf(const QString &group) const { return m_slotByGroup.value(group, -1); }
    // The kinds (kindBit) of the non-local items in a group, and of those without a group.
    quint8 groupKinds(int slot) const { return m_groupKinds[slot]; }
    quint8 ungroupedKinds() const { return m_ungroupedKinds; }

    // The same index without the items whose group number is in `groupSlots` (and, with
    // `dropUngrouped`, without the items that have no group). The groups keep their numbers;
    // a group that lost its items counts no kind. An index that loses nothing is returned as
    // it is, so it compares equal to this one.
    CatalogueIndex without(const std::vector<int> &groupSlots, bool dropUngrouped) const;

    // Two indexes of the same list are the same.
    friend bool operator==(const CatalogueIndex &a, const CatalogueIndex &b) { return a.m_items == b.m_items; }

private:
    static constexpr quint8 KindMask = 0x07;
    static constexpr quint8 LocalBit = 0x08;
    static constexpr quint8 NullBit = 0x10;

    std::shared_ptr<const ContentList> m_items;
    std::vector<quint8> m_facts;
    std::vector<qint32> m_slots;
    std::vector<quint64> m_idHashes;
    QStringList m_groups;
    QHash<QString, int> m_slotByGroup;
    std::vector<quint8> m_groupKinds;
    quint8 m_ungroupedKinds = 0;
};

// The index of the content list's data; empty while it loads or after an error.
extern const Provider<ComputedHolder<CatalogueIndex>> catalogueIndexProvider;

} // namespace kelm
