/*
 * Builds the lookup indexes over a guide map in the constructor and answers key searches from
 * them. One index serves ids compared without case, the other channel names compared after
 * lower-casing and trimming. Both give positions in the map's entries, so the map must keep its
 * order for as long as the indexes are used.
 */
#include "catalogue/guide/guide.h"

#include <algorithm>
#include <functional>

namespace kelm {

namespace {
// The byte-order mark is tested by itself because isSpace does not count it as white space.
bool isTrimmed(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }
} // namespace

QString normalisedChannelKey(const QString &text)
{
    const QString lower = text.toLower();
    qsizetype begin = 0;
    qsizetype end = lower.size();
    while (begin < end && isTrimmed(lower.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(lower.at(end - 1)))
        --end;
    return lower.mid(begin, end - begin);
}

Guide::Guide(GuideMap map) : m_map(std::move(map))
{
    const auto &entries = m_map.entries();
    m_normalisedKeys.reserve(entries.size());
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
        const QString &key = entries[size_t(i)].channelId;
        const QString norm = normalisedChannelKey(key);
        m_normalisedKeys.emplace_back(reinterpret_cast<const char16_t *>(norm.utf16()), size_t(norm.size()));
    }
    // Walking backwards leaves the first position of keys that differ only in case.
    for (qsizetype i = qsizetype(entries.size()) - 1; i >= 0; --i)
        m_lowerKeys.insert(entries[size_t(i)].channelId.toLower(), i);

    // Views are taken once all the strings are stored: a short string keeps its characters inside
    // the object, so moving it would leave its view dangling.
    for (size_t i = 0; i < m_normalisedKeys.size(); ++i) {
        const std::u16string_view view(m_normalisedKeys[i]);
        if (view.empty())
            continue; // a blank key names no channel
        // emplace leaves an existing key alone, so the earliest position wins, and a repeated key
        // adds no length.
        if (m_normalisedFirst.emplace(view, qsizetype(i)).second)
            m_normalisedLengths.push_back(view.size());
    }
    // Sorting comes first because unique drops only neighbouring duplicates.
    std::sort(m_normalisedLengths.begin(), m_normalisedLengths.end(), std::greater<>());
    m_normalisedLengths.erase(std::unique(m_normalisedLengths.begin(), m_normalisedLengths.end()),
                              m_normalisedLengths.end());
}

qsizetype Guide::firstKeyIgnoringCase(const QString &id) const
{
    return m_lowerKeys.value(id.toLower(), -1);
}

qsizetype Guide::keyMatchingName(const QString &name) const
{
    const QString norm = normalisedChannelKey(name);
    const std::u16string_view text(reinterpret_cast<const char16_t *>(norm.utf16()), size_t(norm.size()));
    if (text.empty())
        return -1;
    if (const auto exact = m_normalisedFirst.find(text); exact != m_normalisedFirst.end())
        return exact->second;
    // Longest keys first: "Sport 12" inside "FR: Sport 12 HD" beats "Sport 1". Among keys of
    // one length, the earliest in map order.
    for (const size_t length : m_normalisedLengths) {
        // A key as long as the name could only be equal to it, and the exact lookup has ruled that
        // out.
        if (length >= text.size())
            continue;
        qsizetype best = -1;
        // Slides a window of this length over the name. "fr: sport 12 hd" has 15 characters, so a
        // key of 8 is tried at offsets 0 to 7 and "sport 12" is found at 4.
        for (size_t at = 0; at + length <= text.size(); ++at) {
            const auto it = m_normalisedFirst.find(text.substr(at, length));
            if (it != m_normalisedFirst.end() && (best < 0 || it->second < best))
                best = it->second;
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

} // namespace kelm
