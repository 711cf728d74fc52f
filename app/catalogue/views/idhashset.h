#pragma once

#include <QString>

#include <vector>

namespace kelm {

// The hash the catalogue index keeps of every item id.
quint64 itemIdHash(QStringView id);

// A set of id hashes in one flat table, for tests made over the whole catalogue: looking up an
// item's precomputed hash touches neither the item nor its id. A hash can stand for another id
// than the one looked for, so a hit is confirmed against the ids themselves (`confirm`).
class IdHashSet {
public:
    IdHashSet() = default;
    template <typename Texts>
    explicit IdHashSet(const Texts &ids)
    {
        size_t capacity = 16;
        while (capacity < size_t(ids.size()) * 2)
            capacity *= 2;
        m_table.assign(capacity, 0);
        m_mask = capacity - 1;
        for (const QString &id : ids)
            insert(itemIdHash(id));
    }

    bool isEmpty() const { return m_count == 0; }
    bool mayContain(quint64 hash) const
    {
        if (m_count == 0)
            return false;
        hash = nonZero(hash);
        for (size_t i = size_t(hash) & m_mask;; i = (i + 1) & m_mask) {
            if (m_table[i] == hash)
                return true;
            if (m_table[i] == 0)
                return false;
        }
    }

private:
    static quint64 nonZero(quint64 hash) { return hash ? hash : 1; } // 0 marks a free slot
    void insert(quint64 hash)
    {
        hash = nonZero(hash);
        size_t i = size_t(hash) & m_mask;
        while (m_table[i] != 0) {
            if (m_table[i] == hash)
                return;
            i = (i + 1) & m_mask;
        }
        m_table[i] = hash;
        ++m_count;
    }

    std::vector<quint64> m_table;
    size_t m_mask = 0;
    size_t m_count = 0;
};

} // namespace kelm
