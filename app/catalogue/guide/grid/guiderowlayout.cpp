/*
 * Turns one channel's programmes into a run of cells measured in whole minutes, then answers
 * position questions by searching that run. build walks the list once with two counters: a time
 * cursor that decides where gaps are, and a running x that places the cells. The queries rest on
 * the ascending x that build leaves: cellAt and cellsBetween search by halves, and
 * nearestProgrammeCell scans just the range cellsBetween gives it.
 */
#include "catalogue/guide/grid/guiderowlayout.h"

#include "catalogue/guide/grid/guidewindow.h"

#include <algorithm>

namespace kelm {

GuideRowLayout GuideRowLayout::build(ProgrammeList programmes, qsizetype guideKey, const GuideWindow &window)
{
    GuideRowLayout row;
    row.m_guideKey = guideKey;
    row.m_programmes = std::move(programmes);
    const qint64 windowStart = window.startMs();
    const qint64 windowEnd = window.endMs();
    if (row.m_programmes.isEmpty()) {
        // One cell spans the whole window, so the row still has something to focus. A list whose
        // programmes all miss the window gets a Filler instead.
        row.m_cells.push_back({0, qint32(window.minutes()), GuideCell::NoInfo});
        return row;
    }

    // Worst case: a filler before each programme and one after the last.
    row.m_cells.reserve(size_t(row.m_programmes.size()) * 2 + 1);
    qint32 x = 0;
    // x grows by the widths alone, not by clock time, which is what keeps the cells touching.
    const auto add = [&](qint64 minutes, qint32 programme) {
        row.m_cells.push_back({x, qint32(minutes), programme});
        x += qint32(minutes);
    };
    qint64 cursor = windowStart;
    for (qint32 i = 0; i < qint32(row.m_programmes.size()); ++i) {
        const EpgProgramme &p = row.m_programmes.at(i);
        if (p.end < windowStart)
            continue;
        if (p.start > windowEnd)
            break; // the walk ends here, whatever the list holds after it
        if (cursor < p.start) {
            // Whole minutes only: a gap of 90 s gives a filler of 1 minute, and one under a minute
            // gives none.
            const qint64 gap = (p.start - cursor) / 60000;
            if (gap >= 1) {
                add(gap, GuideCell::Filler);
                cursor += gap * 60000;
            }
        }
        const qint64 from = std::max(p.start, windowStart);
        const qint64 to = std::min(p.end, windowEnd);
        // Clipped to the window and rounded down: 10:00:00 to 10:29:30 is 29 minutes wide.
        // Programmes of 20:00-21:00 and 20:30-21:30 get 60 minutes each, so the second is drawn
        // from the first one's right edge.
        const qint64 minutes = (to - from) / 60000;
        if (to <= from || minutes < 1)
            continue;
        add(minutes, i);
        ++row.m_programmeCells;
        cursor = to;
    }
    if (cursor < windowEnd) {
        const qint64 rest = (windowEnd - cursor) / 60000;
        if (rest >= 1)
            add(rest, GuideCell::Filler);
    }
    row.m_cells.shrink_to_fit();
    return row;
}

const EpgProgramme *GuideRowLayout::programmeOf(int cell) const
{
    // Fillers and the NoInfo cell have negative indexes, so they must be turned away before the
    // list is read.
    if (cell < 0 || cell >= int(m_cells.size()) || !m_cells[size_t(cell)].isProgramme())
        return nullptr;
    return &m_programmes.at(m_cells[size_t(cell)].programme);
}

int GuideRowLayout::cellAt(qint32 minute) const
{
    if (m_cells.empty())
        return -1;
    // The last cell starting at or before the minute.
    const auto it = std::upper_bound(m_cells.begin(), m_cells.end(), minute,
                                     [](qint32 m, const GuideCell &c) { return m < c.x; });
    return it == m_cells.begin() ? 0 : int(it - m_cells.begin()) - 1;
}

std::pair<int, int> GuideRowLayout::cellsBetween(qint32 fromMinute, qint32 toMinute) const
{
    if (m_cells.empty() || toMinute <= fromMinute || fromMinute >= width() || toMinute <= 0)
        return {0, 0};
    const int first = cellAt(fromMinute);
    // The second index is exclusive. With cells starting at 0, 30 and 90, the range [45, 90) gives
    // {1, 2}: the cell at 90 starts too late to count.
    const auto last = std::lower_bound(m_cells.begin() + first, m_cells.end(), toMinute,
                                       [](const GuideCell &c, qint32 m) { return c.x < m; });
    return {first, int(last - m_cells.begin())};
}

int GuideRowLayout::previousProgrammeCell(int cell) const
{
    for (int i = std::min(cell, int(m_cells.size())) - 1; i >= 0; --i)
        if (m_cells[size_t(i)].isProgramme())
            return i;
    return -1;
}

int GuideRowLayout::nextProgrammeCell(int cell) const
{
    for (int i = std::max(cell + 1, 0); i < int(m_cells.size()); ++i)
        if (m_cells[size_t(i)].isProgramme())
            return i;
    return -1;
}

int GuideRowLayout::nearestProgrammeCell(qint32 minute, qint32 fromMinute, qint32 toMinute) const
{
    const auto [first, last] = cellsBetween(fromMinute, toMinute);
    int best = -1;
    qint32 bestDistance = 0;
    for (int i = first; i < last; ++i) {
        const GuideCell &c = m_cells[size_t(i)];
        if (!c.isProgramme())
            continue;
        // end() lies outside the cell, hence the + 1: for a cell from 30 to 60, minutes 29 and 60
        // are both at distance 1. On a tie the earlier cell stays.
        const qint32 distance = minute < c.x ? c.x - minute : (minute >= c.end() ? minute - c.end() + 1 : 0);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace kelm
