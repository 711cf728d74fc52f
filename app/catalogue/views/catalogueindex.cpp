#include "catalogue/views/catalogueindex.h"

#include "catalogue/contentlist/contentlistnotifier.h"

namespace kelm {

ItemFacts itemFacts(const ContentItem &item)
{
    static constexpr QStringView kType = u"type";
    static constexpr QStringView kIsLocal = u"is_local";

    ItemFacts facts;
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
                auto it = m_slotByGroup.constFind(group);
                if (it == m_slotByGroup.constEnd()) {
                    slot = int(m_groups.size());
                    m_slotByGroup.insert(group, slot);
                    m_groups.append(group);
                    m_groupKinds.push_back(0);
                } else {
                    slot = it.value();
                }
                lastGroup = &group;
                lastSlot = slot;
            }
        }
        m_slots[i] = slot;
        if (!facts.local) {
            if (slot >= 0)
                m_groupKinds[slot] |= kindBit(facts.kind);
            else
                m_ungroupedKinds |= kindBit(facts.kind);
        }
    }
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
