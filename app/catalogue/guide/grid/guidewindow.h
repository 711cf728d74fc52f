#pragma once

#include <QString>
#include <QTimeZone>

namespace kelm {

// One 30-minute column of the guide's time header.
struct GuideSlot {
    qint64 startMs = 0;
    // "HH:mm", or the date as "ddd d MMM" in French on the first slot of a day.
    QString label;
    bool startsDay = false;
    bool fullHour = false;
};

// The time axis of the guide grid: from local midnight three days before today to local
// midnight four days after today, in 30-minute slots. Its ends are calendar midnights, so a
// week with a clock change is an hour shorter or longer (334 or 338 slots instead of 336),
// and every day starts its own column.
class GuideWindow {
public:
    static constexpr int SlotMinutes = 30;
    static constexpr int DaysBeforeToday = 3;
    static constexpr int Days = 7;

    // The window of the day nowMs falls on in `zone`.
    static GuideWindow around(qint64 nowMs, const QTimeZone &zone = QTimeZone::systemTimeZone());

    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    const QTimeZone &zone() const { return m_zone; }
    // Whole minutes from start to end: 10,080 in a week without a clock change.
    int minutes() const { return int((m_endMs - m_startMs) / 60000); }
    int slotCount() const { return (minutes() + SlotMinutes - 1) / SlotMinutes; }
    // Width of the whole grid in pixels.
    int widthPx() const;

    GuideSlot slot(int index) const;
    // Whole minutes from the window's start to ms, fractions dropped (towards the start).
    qint64 minutesFromStart(qint64 ms) const;
    // Where the grid opens: `now` a third of the viewport's width from its left edge, within
    // the grid.
    double initialScrollPx(qint64 nowMs, double viewportWidthPx) const;

    friend bool operator==(const GuideWindow &a, const GuideWindow &b)
    {
        return a.m_startMs == b.m_startMs && a.m_endMs == b.m_endMs && a.m_zone == b.m_zone;
    }

private:
    GuideWindow(qint64 startMs, qint64 endMs, QTimeZone zone)
        : m_startMs(startMs), m_endMs(endMs), m_zone(std::move(zone))
    {
    }

    qint64 m_startMs;
    qint64 m_endMs;
    QTimeZone m_zone;
};

} // namespace kelm
