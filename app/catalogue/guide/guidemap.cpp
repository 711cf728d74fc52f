/*
 * Keeps channels in a vector, in first-seen order, beside a hash from channel id to vector
 * position. The two must change together: listFor adds to both, and removeEmptyLists rebuilds the
 * hash after positions shift.
 */
#include "catalogue/guide/guidemap.h"

namespace kelm {

const ProgrammeList *GuideMap::find(const QString &channelId) const
{
    const auto it = m_index.constFind(channelId);
    // The pointer leads into the vector, so it holds only until entries are added or removed.
    return it == m_index.cend() ? nullptr : &m_entries[size_t(*it)].programmes;
}

ProgrammeList &GuideMap::listFor(const QString &channelId)
{
    const auto it = m_index.constFind(channelId);
    if (it != m_index.cend())
        return m_entries[size_t(*it)].programmes;
    // size() is read before the push, so it is the position the new entry will take.
    m_index.insert(channelId, size());
    m_entries.push_back({channelId, {}});
    return m_entries.back().programmes;
}

void GuideMap::insertOrReplace(const QString &channelId, ProgrammeList programmes)
{
    listFor(channelId) = std::move(programmes);
}

void GuideMap::mergeFrom(GuideMap &&other)
{
    // With nothing to keep, the entries and their index are taken over whole.
    if (isEmpty()) {
        *this = std::move(other);
        return;
    }
    for (Entry &e : other.m_entries)
        insertOrReplace(e.channelId, std::move(e.programmes));
    // The lists have been moved out, so other is reset rather than left with ids that lead to
    // emptied lists.
    other = {};
}

void GuideMap::removeEmptyLists()
{
    std::erase_if(m_entries, [](const Entry &e) { return e.programmes.isEmpty(); });
    m_index.clear();
    // Removing b from a, b, c moves c from position 2 to 1, so the old index cannot be kept.
    for (qsizetype i = 0; i < size(); ++i)
        m_index.insert(m_entries[size_t(i)].channelId, i);
}

qsizetype GuideMap::programmeCount() const
{
    qsizetype n = 0;
    for (const Entry &e : m_entries)
        n += e.programmes.size();
    return n;
}

void GuideMap::squeeze()
{
    for (Entry &e : m_entries)
        e.programmes.squeeze();
    m_entries.shrink_to_fit();
}

bool operator==(const GuideMap &a, const GuideMap &b)
{
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    // Order counts: the same channels in another order are not equal.
    for (size_t i = 0; i < a.m_entries.size(); ++i)
        if (a.m_entries[i].channelId != b.m_entries[i].channelId
            || a.m_entries[i].programmes != b.m_entries[i].programmes)
            return false;
    return true;
}

} // namespace kelm
