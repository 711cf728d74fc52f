/*
 * Turns channels and a guide into rows of cells, laid out lazily and cached one slot per channel.
 * Both setters store their new data and then go through resetLayout(), which empties the cache and
 * finds the focus a new place. Drawing reads row() and cellStates(), while setFocus() and
 * activate() change state first and then signal the affected rows. The selection is held as guide
 * key and programme index, so it is valid for the current guide only.
 */
#include "catalogue/guide/grid/guidegrid.h"

#include "catalogue/catchup/archivewindow.h"
#include "catalogue/guide/grid/guidegeometry.h"
#include "catalogue/guide/programmelookup.h"

#include <algorithm>

namespace kelm {

GuideGrid::GuideGrid(GuideWindow window, QObject *parent) : QObject(parent), m_window(std::move(window)) {}

void GuideGrid::setChannels(ContentList channels)
{
    // Read before the list is replaced, since the focused row is an index into the old channels.
    const QString focused = m_focus.row >= 0 && m_focus.row < rowCount() ? channelAt(m_focus.row)->id : QString();
    m_channels = std::move(channels);
    resetLayout(focused);
}

void GuideGrid::setGuide(GuidePtr guide)
{
    const QString focused = m_focus.row >= 0 && m_focus.row < rowCount() ? channelAt(m_focus.row)->id : QString();
    m_guide = std::move(guide);
    if (m_selection) {
        // Its indexes name programmes of the old guide; the header keeps showing it.
        m_selection.reset();
        Q_EMIT selectionChanged();
    }
    resetLayout(focused);
}

void GuideGrid::resetLayout(const QString &focusedChannelId)
{
    m_rows.assign(m_channels.size(), std::nullopt);
    const GuideCellRef before = m_focus;
    if (m_channels.empty()) {
        m_focus = {};
    } else {
        // Focus follows its channel by id. If that channel is gone, the row number is kept but
        // capped: focus on row 7 with 5 channels left moves to row 4. A grid that had no focus
        // stays without one.
        int row = focusedChannelId.isNull() ? -1 : rowOfChannel(focusedChannelId);
        if (row < 0)
            row = before.row < 0 ? -1 : std::min(before.row, rowCount() - 1);
        // Lays out the focused row at once, from the new channels and guide; the anchor keeps the
        // focus in the same time column.
        m_focus = row < 0 ? GuideCellRef{} : GuideCellRef{row, this->row(row).cellAt(m_anchorMinute)};
    }
    Q_EMIT layoutReset();
    if (m_focus != before)
        Q_EMIT focusChanged();
}

int GuideGrid::rowOfChannel(const QString &id) const
{
    for (int r = 0; r < rowCount(); ++r)
        if (m_channels[size_t(r)]->id == id)
            return r;
    return -1;
}

// The row must be in range. The reference stays good until resetLayout() reassigns the slots;
// laying out other rows does not move it.
const GuideRowLayout &GuideGrid::row(int row)
{
    std::optional<GuideRowLayout> &slot = m_rows[size_t(row)];
    if (!slot) {
        const ContentItem &channel = *m_channels[size_t(row)];
        // Without a guide or a match the key is -1 and the row is built from an empty list.
        const qsizetype key = m_guide ? guideKeyOfEpgId(*m_guide, channel.epgId) : -1;
        slot = GuideRowLayout::build(key < 0 ? ProgrammeList() : m_guide->map().at(key).programmes, key, m_window);
    }
    return *slot;
}

const EpgProgramme *GuideGrid::programmeAt(GuideCellRef cell)
{
    if (cell.row < 0 || cell.row >= rowCount())
        return nullptr;
    return row(cell.row).programmeOf(cell.cell);
}

GuideCellStates GuideGrid::cellStates(GuideCellRef ref, qint64 nowMs)
{
    GuideCellStates states;
    if (ref.row < 0 || ref.row >= rowCount())
        return states;
    const GuideRowLayout &layout = row(ref.row);
    if (ref.cell < 0 || ref.cell >= int(layout.cells().size()))
        return states;
    const GuideCell &cell = layout.cells()[size_t(ref.cell)];
    if (ref.row % 2 == 1)
        states |= GuideCellState::OddRow;
    if (ref == m_focus)
        states |= GuideCellState::Focused;
    if (!cell.isProgramme()) {
        states |= cell.programme == GuideCell::NoInfo ? GuideCellState::NoInfo : GuideCellState::Filler;
        return states;
    }
    const EpgProgramme &p = layout.programmes().at(cell.programme);
    if (p.end < nowMs)
        states |= GuideCellState::Past;
    else if (p.start < nowMs && p.end > nowMs)
        states |= GuideCellState::Live;
    if (m_selection && m_selection->guideKey == layout.guideKey() && m_selection->programme == cell.programme)
        states |= GuideCellState::Selected;
    // Widths are in minutes: a 20-minute cell, 80 pixels wide, gets the flag and a 19-minute one
    // does not.
    if (cell.width >= GuideGeometry::TimeLineMinutes)
        states |= GuideCellState::TimeLine;
    return states;
}

void GuideGrid::setFocus(GuideCellRef cell, qint32 anchorMinute)
{
    // Stored before the early return, because a move along a row can change the anchor while the
    // cell stays the same.
    m_anchorMinute = anchorMinute;
    if (cell == m_focus)
        return;
    const GuideCellRef before = m_focus;
    m_focus = cell;
    if (before.row >= 0 && before.row < rowCount())
        Q_EMIT rowChanged(before.row);
    if (cell.row >= 0 && cell.row != before.row)
        Q_EMIT rowChanged(cell.row);
    Q_EMIT focusChanged();
}

void GuideGrid::setPreviewItem(ContentItemPtr item)
{
    if (item == m_preview)
        return;
    m_preview = std::move(item);
    Q_EMIT previewChanged();
}

void GuideGrid::redrawRowsOf(qsizetype guideKey)
{
    // Rows without a guide entry share the key -1 and would otherwise all match.
    if (guideKey < 0)
        return;
    // Rows not laid out are not on screen: they draw the new state when they come.
    for (int r = 0; r < rowCount(); ++r)
        if (m_rows[size_t(r)] && m_rows[size_t(r)]->guideKey() == guideKey)
            Q_EMIT rowChanged(r);
}

void GuideGrid::activate(GuideCellRef cell, qint64 nowMs)
{
    const EpgProgramme *p = programmeAt(cell);
    if (!p)
        return;
    const GuideRowLayout &layout = row(cell.row);
    const Selection chosen{layout.guideKey(), layout.cells()[size_t(cell.cell)].programme};
    const std::optional<Selection> before = m_selection;
    m_selection = chosen;
    m_selectedProgramme = *p;
    if (before)
        redrawRowsOf(before->guideKey);
    // When both programmes are in the same list, the pass above has already redrawn its rows.
    if (!before || before->guideKey != chosen.guideKey)
        redrawRowsOf(chosen.guideKey);
    Q_EMIT selectionChanged();
    if (p->start < nowMs && p->end > nowMs)
        setPreviewItem(channelAt(cell.row));
}

std::optional<ReplayRefusal> GuideGrid::replayRefusal(GuideCellRef cell, qint64 nowMs)
{
    const EpgProgramme *p = programmeAt(cell);
    if (!p)
        return ReplayRefusal::NothingToPlay;
    return archiveRefusal(*channelAt(cell.row), p->start, nowMs);
}

} // namespace kelm
