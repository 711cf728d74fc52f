#pragma once

#include "catalogue/catchup/replayrefusal.h"
#include "catalogue/guide/grid/guiderowlayout.h"
#include "catalogue/guide/grid/guidewindow.h"
#include "catalogue/guide/guide.h"
#include "core/records/contentitem.h"

#include <QFlags>
#include <QObject>

#include <optional>
#include <vector>

namespace kelm {

// A cell of the grid: a row (a channel) and a cell of its layout.
struct GuideCellRef {
    int row = -1;
    int cell = -1;

    bool isValid() const { return row >= 0 && cell >= 0; }
    friend bool operator==(const GuideCellRef &, const GuideCellRef &) = default;
};

// What a row item draws for a cell (besides the programme's texts).
enum class GuideCellState : quint16 {
    Filler = 0x1,    // a gap: plain, no text
    NoInfo = 0x2,    // a channel without programmes: "Pas d'infos" across the row
    Past = 0x4,      // ended before now (dimmed, replay icon)
    Live = 0x8,      // on air now
    Selected = 0x10, // the programme shown in the header panel
    Focused = 0x20,  // where the keys are
    OddRow = 0x40,   // the darker of the two alternating shades
    TimeLine = 0x80, // long enough to show its times under the title
};
Q_DECLARE_FLAGS(GuideCellStates, GuideCellState)

// The guide grid behind the guide screen: one row per channel of the catalogue view, each
// laid out in C++ from its programmes when first asked for and kept until the guide or the
// channel list changes. It also holds the screen's keyboard focus, the selected programme
// and the preview channel, and tells which rows to redraw when they change (a row item draws
// from row(), so a selection redraws the rows it touches and nothing else).
class GuideGrid : public QObject {
    Q_OBJECT

public:
    explicit GuideGrid(GuideWindow window, QObject *parent = nullptr);

    const GuideWindow &window() const { return m_window; }
    void setChannels(ContentList channels);
    // A new guide (or none while it loads): every row is laid out anew on its next use.
    void setGuide(GuidePtr guide);
    const GuidePtr &guide() const { return m_guide; }

    int rowCount() const { return int(m_channels.size()); }
    const ContentItemPtr &channelAt(int row) const { return m_channels[size_t(row)]; }
    int rowOfChannel(const QString &id) const;

    // The row's cells, laid out on first use.
    const GuideRowLayout &row(int row);
    bool isLaidOut(int row) const { return row >= 0 && row < rowCount() && m_rows[size_t(row)].has_value(); }
    // The programme of a cell, or null for fillers and rows without programmes.
    const EpgProgramme *programmeAt(GuideCellRef cell);

    GuideCellStates cellStates(GuideCellRef cell, qint64 nowMs);

    // Keyboard focus. The anchor is the time column that up and down keep.
    GuideCellRef focus() const { return m_focus; }
    qint32 anchorMinute() const { return m_anchorMinute; }
    void setFocus(GuideCellRef cell, qint32 anchorMinute);

    // The programme in the header panel: one programme of the guide, shown selected in every
    // row that lists it (two channels may share one list).
    const EpgProgramme *selectedProgramme() const
    {
        return m_selectedProgramme ? &*m_selectedProgramme : nullptr;
    }
    // The channel in the preview; the screen opens with the player's item.
    const ContentItemPtr &previewItem() const { return m_preview; }
    void setPreviewItem(ContentItemPtr item);

    // A tap, or Enter on the focused cell: the cell's programme becomes the selected one, and
    // when it is on air the row's channel becomes the preview. Fillers do nothing.
    void activate(GuideCellRef cell, qint64 nowMs);

    // A long press, or a held Enter: none when the replay dialog may open for the cell's
    // programme; otherwise why not (not started yet, outside the channel's archive). Fillers
    // give NothingToPlay.
    std::optional<ReplayRefusal> replayRefusal(GuideCellRef cell, qint64 nowMs);

Q_SIGNALS:
    // Redraw one row (its focus or selection changed); its layout is unchanged.
    void rowChanged(int row);
    // Every row's layout is gone (new guide, new channels): rebuild what is shown.
    void layoutReset();
    void focusChanged();
    void selectionChanged();
    void previewChanged();

private:
    // The selected programme of the current guide: its list's key and its index there.
    struct Selection {
        qsizetype guideKey = -1;
        int programme = -1;
    };

    void resetLayout(const QString &focusedChannelId);
    // Emits rowChanged for every laid-out row that lists the programmes of `guideKey`.
    void redrawRowsOf(qsizetype guideKey);

    GuideWindow m_window;
    ContentList m_channels;
    GuidePtr m_guide;
    std::vector<std::optional<GuideRowLayout>> m_rows;
    GuideCellRef m_focus;
    qint32 m_anchorMinute = 0;
    std::optional<Selection> m_selection;
    // What the header shows: kept when a new guide comes, as no cell of that guide is it.
    std::optional<EpgProgramme> m_selectedProgramme;
    ContentItemPtr m_preview;
};

} // namespace kelm

Q_DECLARE_OPERATORS_FOR_FLAGS(kelm::GuideCellStates)
