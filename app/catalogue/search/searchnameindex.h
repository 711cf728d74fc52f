#pragma once

#include "catalogue/common/largepages.h"
#include "catalogue/views/catalogueindex.h"
#include "core/state/computedholder.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <vector>

namespace kelm {

// The lower-cased names of one catalogue, end to end in one UTF-8 buffer, so that a search
// scans bytes instead of visiting items: made once per published content list, it turns a
// keystroke over 200k names into one pass over a few megabytes. Substrings of valid UTF-8
// match at character boundaries only, so a byte match is a character match.
class SearchNameIndex {
public:
    SearchNameIndex() = default;
    explicit SearchNameIndex(const CatalogueIndex &index);

    int size() const { return m_starts.empty() ? 0 : int(m_starts.size()) - 1; }

    // Calls `found(i)` for every item i (a row of the catalogue index) whose lower-cased name
    // contains `needle`, in list order, once per item. `needle` is lower-cased UTF-8 and not
    // empty.
    template <typename Found>
    void forEachMatch(QByteArrayView needle, Found &&found) const
    {
        const size_t length = size_t(needle.size());
        const size_t total = m_text.size();
        size_t from = 0;
        size_t item = 0;
        while (from + length <= total) {
            const size_t at = find(needle, from);
            if (at == NotFound)
                return;
            item = itemAt(at, item);
            const size_t end = m_starts[item + 1];
            if (at + length <= end) {
                found(int(item));
                from = end; // one hit per item: go on with the next name
            } else {
                from = at + 1; // the hit runs into the next name
            }
        }
    }

private:
    static constexpr size_t NotFound = size_t(-1);

    // Where `needle` next occurs in the text from `from`; NotFound when it does not.
    size_t find(QByteArrayView needle, size_t from) const;

    // The item whose name holds byte `at`, looked for from item `hint` on (the scan only moves
    // forward): a gallop then a halving, so a few far hits and many near ones both cost little.
    size_t itemAt(size_t at, size_t hint) const
    {
        const size_t last = m_starts.size() - 2;
        size_t step = 1;
        size_t low = hint;
        while (low + step <= last && m_starts[low + step] <= at) {
            low += step;
            step *= 2;
        }
        size_t high = std::min(low + step, last + 1); // m_starts[high] > at, or high is past the last item
        while (high - low > 1) {
            const size_t middle = low + (high - low) / 2;
            if (m_starts[middle] <= at)
                low = middle;
            else
                high = middle;
        }
        return low;
    }

    // In large pages: written once per catalogue, a few megabytes would otherwise fault in
    // 4 KiB at a time, which costs more than lowering the names.
    std::vector<char, LargePageAllocator<char>> m_text;
    // Where each item's name starts in m_text; one more entry marks the end of the last.
    std::vector<size_t, LargePageAllocator<size_t>> m_starts;
};

// The name index of the catalogue index; empty while the content list loads or failed.
extern const Provider<ComputedHolder<SearchNameIndex>> searchNameIndexProvider;

} // namespace kelm
