#pragma once

#include "catalogue/guide/guidemap.h"

#include <vector>

namespace kelm {

class GuideWindow;

// One cell of a guide row, in minutes from the row's left edge (the window's start).
struct GuideCell {
    enum : qint32 {
        Filler = -1, // a gap between programmes: drawn plain, does nothing
        NoInfo = -2, // the one cell of a channel without programmes ("Pas d'infos")
    };

    qint32 x = 0;
    qint32 width = 0;
    // Index of the programme in the row's list, or Filler / NoInfo.
    qint32 programme = Filler;

    bool isProgramme() const { return programme >= 0; }
    qint32 end() const { return x + width; }
};

// The cells of one channel's row, laid out from its programmes in the guide's own order
// (never sorted): gaps become fillers, every programme clipped to the window gets its own
// whole-minute width, and cells follow each other without gaps. A programme that overlaps
// the previous one still gets its full width, so the rest of the row shifts right and the row
// may end after the window does. Cells are in ascending x.
class GuideRowLayout {
public:
    GuideRowLayout() = default;
    // `guideKey` is the position of the list's key in the guide map (-1 for none): programmes
    // of two rows with one key are the same programmes.
    static GuideRowLayout build(ProgrammeList programmes, qsizetype guideKey, const GuideWindow &window);

    const std::vector<GuideCell> &cells() const { return m_cells; }
    const ProgrammeList &programmes() const { return m_programmes; }
    qsizetype guideKey() const { return m_guideKey; }
    const EpgProgramme *programmeOf(int cell) const;
    // Right edge of the last cell, in minutes.
    qint32 width() const { return m_cells.empty() ? 0 : m_cells.back().end(); }
    bool hasProgrammeCells() const { return m_programmeCells > 0; }

    // The cell covering `minute`; the first or last cell for minutes before or after the row.
    int cellAt(qint32 minute) const;
    // The cells that meet [fromMinute, toMinute): what a row item draws for its viewport.
    std::pair<int, int> cellsBetween(qint32 fromMinute, qint32 toMinute) const;
    // The nearest programme cell before or after `cell`; -1 when there is none that way.
    int previousProgrammeCell(int cell) const;
    int nextProgrammeCell(int cell) const;
    // The programme cell closest to `minute` among those meeting [fromMinute, toMinute);
    // -1 when none does.
    int nearestProgrammeCell(qint32 minute, qint32 fromMinute, qint32 toMinute) const;

private:
    std::vector<GuideCell> m_cells;
    ProgrammeList m_programmes;
    qsizetype m_guideKey = -1;
    int m_programmeCells = 0;
};

} // namespace kelm
