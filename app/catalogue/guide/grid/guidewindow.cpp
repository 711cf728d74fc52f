/*
 * Computes the guide's time axis: its two midnights, the header slots between them, and the
 * conversion from a time to minutes and pixels. The ends are found by calendar date, while slots
 * and minutes count elapsed time from the start, so a clock change alters the number of slots and
 * not their width.
 */
#include "catalogue/guide/grid/guidewindow.h"

#include "catalogue/guide/grid/guidegeometry.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace kelm {

GuideWindow GuideWindow::around(qint64 nowMs, const QTimeZone &zone)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, zone).date();
    // startOfDay also finds the first minute of a day whose midnight a clock change skips.
    const QDateTime start = today.addDays(-DaysBeforeToday).startOfDay(zone);
    // Seven days less the three before today puts the end at the midnight four days ahead.
    const QDateTime end = today.addDays(Days - DaysBeforeToday).startOfDay(zone);
    return GuideWindow(start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), zone);
}

int GuideWindow::widthPx() const
{
    return minutes() * GuideGeometry::PixelsPerMinute;
}

GuideSlot GuideWindow::slot(int index) const
{
    GuideSlot out;
    out.startMs = m_startMs + qint64(index) * SlotMinutes * 60000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(out.startMs, m_zone);
    const QDate previousDay =
        QDateTime::fromMSecsSinceEpoch(out.startMs - qint64(SlotMinutes) * 60000, m_zone).date();
    // Comparing dates with the slot before, rather than looking for 00:00, also marks a day whose
    // midnight does not exist.
    out.startsDay = index == 0 || local.date() != previousDay;
    out.fullHour = local.time().minute() == 0;
    static const QLocale french(QLocale::French);
    out.label = out.startsDay ? french.toString(local.date(), QStringLiteral("ddd d MMM"))
                              : local.toString(QStringLiteral("HH:mm"));
    return out;
}

qint64 GuideWindow::minutesFromStart(qint64 ms) const
{
    const qint64 delta = ms - m_startMs;
    // Towards the start also before it: -30 s is minute -1, not 0.
    return delta >= 0 ? delta / 60000 : -((-delta + 59999) / 60000);
}

double GuideWindow::initialScrollPx(qint64 nowMs, double viewportWidthPx) const
{
    // With a viewport of 900 pixels, now lands 300 from its left edge.
    const double x = double(minutesFromStart(nowMs) * GuideGeometry::PixelsPerMinute) - viewportWidthPx / 3;
    // The inner max keeps the upper bound from going below 0 when the viewport is wider than the
    // grid, as std::clamp needs ordered bounds.
    return std::clamp(x, 0.0, std::max(0.0, widthPx() - viewportWidthPx));
}

} // namespace kelm
