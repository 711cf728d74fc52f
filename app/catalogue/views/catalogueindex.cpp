/*
 * Builds parallel arrays over a content list, so that views can test an item's kind, group or id
 * hash without visiting the item. Entry i of the facts, slots and hashes describes item i of the
 * list, and a slot is a position in the list of group names. The constructor fills them in one
 * pass; without() copies the rows that stay into a smaller index with the same slot numbers. The
 * provider builds the index from the loaded content list and gives an empty one when there are no
 * items.
 */
#include "catalogue/views/catalogueindex.h"

#include "catalogue/contentlist/contentlistnotifier.h"

namespace kelm {

ItemFacts itemFacts(const ContentItem &item)
{
    static constexpr QStringView kType = u"type";
    static constexpr QStringView kIsLocal = u"is_local";

    ItemFacts facts;
    // Stays null when the item has no "type" entry, and itemKindOfType is then given that null.
    const BoxValue *type = nullptr;
    // One walk over the extras for both keys: they are the views' hottest reads.
    for (const auto &[key, value] : item.extra) {
        if (!type && QStringView(key) == kType)
            type = &value;
        else if (QStringView(key) == kIsLocal)
            facts.local = value.isBool() && value.toBool();
    }
    facts.kind = itemKindOfType(type);
    return facts;
}

CatalogueIndex::CatalogueIndex(std::shared_ptr<const ContentList> items) : m_items(std::move(items))
{
    if (!m_items)
        return;
    const ContentList &list = *m_items;
    const size_t n = list.size();
    m_facts.resize(n);
    m_slots.resize(n);
    m_idHashes.resize(n);
    // Items of one group often come together: remember the last group to skip the hash.
    const QString *lastGroup = nullptr;
    int lastSlot = -1;
    for (size_t i = 0; i < n; ++i) {
        const ContentItem *item = list[i].get();
        if (!item) {
            // A null item still gets its entry in all three arrays; skipping it would shift every
            // later row away from its item.
            m_facts[i] = NullBit;
            m_slots[i] = -1;
            m_idHashes[i] = 0;
            continue;
        }
        m_idHashes[i] = itemIdHash(item->id);
        const ItemFacts facts = itemFacts(*item);
        m_facts[i] = quint8(facts.kind) | (facts.local ? LocalBit : 0);
        int slot = -1;
        if (item->group) {
            const QString &group = *item->group;
            if (lastGroup && group == *lastGroup) {
                slot = lastSlot;
            } else {
                // New groups take the next free slot in order of appearance. Groups A, A, B, A
                // give slots 0, 0, 1, 0: the second A reuses the last slot, while the final A is
                // looked up again because B came between.
                auto it = m_slotByGroup.constFind(group);
                if (it == m_slotByGroup.constEnd()) {
                    slot = int(m_groups.size());
                    m_slotByGroup.insert(group, slot);
                    m_groups.append(group);
                    m_groupKinds.push_back(0);
                } else {
                    slot = it.value();
                }
                // Pointing at the item's own string is enough, since m_items keeps the items alive
                // during the loop.
                lastGroup = &group;
                lastSlot = slot;
            }
        }
        m_slots[i] = slot;
        // Local items leave no kind bit, so a group holding nothing else keeps 0 as its kinds.
        if (!facts.local) {
            if (slot >= 0)
                m_groupKinds[slot] |= kindBit(facts.kind);
            else
                m_ungroupedKinds |= kindBit(facts.kind);
        }
    }
}

CatalogueIndex CatalogueIndex::without(const std::vector<int> &groupSlots, bool dropUngrouped) const
{
    std::vector<char> dropped(m_groups.size(), 0);
    for (int slot : groupSlots)
        if (slot >= 0 && slot < int(dropped.size()))
            dropped[size_t(slot)] = 1;
    const auto isDropped = [&](size_t i) {
        const int slot = m_slots[i];
        // Null items also have slot -1; the NullBit test keeps them from being dropped as
        // ungrouped.
        return slot >= 0 ? dropped[size_t(slot)] != 0 : dropUngrouped && !(m_facts[i] & NullBit);
    };
    size_t first = 0;
    while (first < m_facts.size() && !isDropped(first))
        ++first;
    // With nothing to drop, the copy shares the same item list instead of building an equal one.
    if (first == m_facts.size())
        return *this;

    CatalogueIndex out;
    const ContentList &list = items();
    auto kept = std::make_shared<ContentList>();
    kept->reserve(list.size());
    out.m_facts.reserve(list.size());
    out.m_slots.reserve(list.size());
    out.m_idHashes.reserve(list.size());
    // All groups are kept, even those dropped, so that slot numbers stay valid. Dropping slot 0
    // from rows with slots 0, 1, 1 leaves 1, 1, and group 0 remains with no kinds.
    out.m_groups = m_groups;
    out.m_slotByGroup = m_slotByGroup;
    out.m_groupKinds.assign(m_groupKinds.size(), 0);
    for (size_t i = 0; i < m_facts.size(); ++i) {
        if (isDropped(i))
            continue;
        const int slot = m_slots[i];
        kept->push_back(list[i]);
        out.m_facts.push_back(m_facts[i]);
        out.m_slots.push_back(slot);
        out.m_idHashes.push_back(m_idHashes[i]);
        // Kinds are gathered afresh from the kept rows, by the constructor's rule: local and null
        // items do not count.
        if (!(m_facts[i] & (LocalBit | NullBit))) {
            const quint8 bit = kindBit(ItemKind(m_facts[i] & KindMask));
            if (slot >= 0)
                out.m_groupKinds[size_t(slot)] |= bit;
            else
                out.m_ungroupedKinds |= bit;
        }
    }
    out.m_items = std::move(kept);
    return out;
}

const ContentList &CatalogueIndex::items() const
{
    static const ContentList empty;
    return m_items ? *m_items : empty;
}

const Provider<ComputedHolder<CatalogueIndex>> catalogueIndexProvider = computedProvider<CatalogueIndex>(
    "catalogueIndexProvider",
    [](StateContainer &c) -> CatalogueIndex {
        Result<ContentListNotifier *> content = c.read(contentListProvider);
        if (!content)
            return {};
        const ContentListState &state = (*content)->value();
        if (!state.hasData() || !state.items || state.items->empty())
            return {};
        return CatalogueIndex(state.items);
    },
    contentListProvider);

} // namespace kelm
