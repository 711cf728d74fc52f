#pragma once

#include "catalogue/guide/guidemap.h"

#include <QString>

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelm {

// A published guide: the map plus the lookup indexes, built once when the guide is published
// so that every programme lookup afterwards costs a few hash probes instead of a key scan.
class Guide {
public:
    explicit Guide(GuideMap map = {});
    Guide(const Guide &) = delete;
    Guide &operator=(const Guide &) = delete;

    const GuideMap &map() const { return m_map; }

    // Position of the first key, in map order, equal to id once both are lower-cased; -1 if none.
    qsizetype firstKeyIgnoringCase(const QString &id) const;
    // The key that names a channel called `name` (both lower-cased and trimmed): the first key,
    // in map order, equal to the name; else, among the keys that occur inside the name, the
    // longest (the first in map order among equally long ones); -1 if none. A key that is
    // empty once trimmed never matches: "Sport 12" finds "Sport 12", not "Sport 1" or "".
    qsizetype keyMatchingName(const QString &name) const;

private:
    GuideMap m_map;
    QHash<QString, qsizetype> m_lowerKeys;
    // Lower-cased trimmed keys -> first position; the views point into m_normalisedKeys.
    std::vector<std::u16string> m_normalisedKeys;
    std::unordered_map<std::u16string_view, qsizetype> m_normalisedFirst;
    std::vector<size_t> m_normalisedLengths; // distinct non-zero lengths, longest first
};

using GuidePtr = std::shared_ptr<const Guide>;

// Lower-cased, then trimmed of white space (a byte-order mark included).
QString normalisedChannelKey(const QString &text);

} // namespace kelm
