#pragma once

#include "core/box/boxvalue.h"

#include <QString>

#include <memory_resource>
#include <utility>
#include <vector>

namespace kelm {

// The open attribute map of a ContentItem: text keys to any box value, in insertion order.
// Small (a dozen entries at most), so a flat vector beats a hash map here.
class ExtraMap {
public:
    using Entry = std::pair<QString, BoxValue>;

    ExtraMap() = default;
    ExtraMap(std::initializer_list<Entry> entries) : m_entries(entries) {}
    // An empty map that keeps its entries in `memory`: a catalogue parse puts each item's
    // entries beside the item. A copy of the map keeps its entries on the ordinary heap.
    explicit ExtraMap(std::pmr::memory_resource *memory) : m_entries(memory) {}

    bool contains(QStringView key) const { return find(key) != nullptr; }
    const BoxValue *find(QStringView key) const
    {
        for (const Entry &e : m_entries)
            if (e.first == key)
                return &e.second;
        return nullptr;
    }
    BoxValue value(QStringView key, const BoxValue &fallback = {}) const
    {
        const BoxValue *v = find(key);
        return v ? *v : fallback;
    }
    // The value as text when it is a text, otherwise the fallback.
    QString text(QStringView key, const QString &fallback = {}) const
    {
        const BoxValue *v = find(key);
        return v && v->isText() ? v->toText() : fallback;
    }
    bool isTrue(QStringView key) const
    {
        const BoxValue *v = find(key);
        return v && v->isBool() && v->toBool();
    }
    // Replaces the value in place when the key exists, appends otherwise.
    void insert(const QString &key, BoxValue value)
    {
        for (Entry &e : m_entries)
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        m_entries.emplace_back(key, std::move(value));
    }
    // Appends a key the map does not hold yet, without looking for it first (for a map being
    // filled with distinct keys).
    void append(const QString &key, BoxValue value)
    {
        Q_ASSERT(!contains(key));
        m_entries.emplace_back(key, std::move(value));
    }
    void remove(QStringView key)
    {
        std::erase_if(m_entries, [&](const Entry &e) { return e.first == key; });
    }

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    void reserve(int n) { m_entries.reserve(n); }

    friend bool operator==(const ExtraMap &, const ExtraMap &) = default;

private:
    std::pmr::vector<Entry> m_entries;
};

} // namespace kelm
