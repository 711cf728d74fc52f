#pragma once

#include "core/records/contentitem.h"
#include "core/records/epgprogramme.h"

#include <QObject>
#include <QTimer>

#include <optional>

namespace kelm {

class Clock;
class StateContainer;

// How far the programme has run at `nowMs`, 0 to 1: whole minutes since its start over its
// length in whole minutes; 0 for a programme shorter than a minute.
double programmeProgress(const EpgProgramme &programme, qint64 nowMs);

// One member of the now-playing lookup: the programme on air for one item. Computed when
// created, whenever epgProvider publishes or is refreshed, and when the programme on air can
// change: one timer runs to the next start or end in the item's list (no polling), so the
// player's bar and zapping move to the next programme by themselves.
class CurrentProgramme : public QObject {
    Q_OBJECT

public:
    CurrentProgramme(StateContainer &container, ContentItem item, const Clock &clock, QObject *parent = nullptr);

    const std::optional<EpgProgramme> &value() const { return m_value; }
    // The programme that starts next (the earliest start from now on), or none.
    const std::optional<EpgProgramme> &next() const { return m_next; }
    const ContentItem &item() const { return m_item; }
    // When the next recompute is due (milliseconds since the epoch, by the clock); none when
    // nothing in the item's list starts or ends later.
    std::optional<qint64> nextRecomputeAtMs() const { return m_nextRecomputeAtMs; }

Q_SIGNALS:
    void changed();

private:
    void recompute();
    void scheduleNextChange(std::optional<qint64> changeAtMs);

    StateContainer &m_container;
    ContentItem m_item;
    const Clock &m_clock;
    std::optional<EpgProgramme> m_value;
    std::optional<EpgProgramme> m_next;
    std::optional<qint64> m_nextRecomputeAtMs;
    QTimer m_boundary;
};

} // namespace kelm
