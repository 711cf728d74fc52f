/*
 * Stateless arithmetic on playback times in seconds: text for display, the test that playback has
 * begun, and the bounded target of a relative seek.
 */
#include "playback/surface/mediatime.h"

#include <algorithm>
#include <cmath>

namespace kelm {

QString formatMediaTime(double seconds)
{
    // NaN and infinity also become 0, since converting them to an integer is undefined.
    const qint64 total = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 secs = total % 60;
    const QString ss = QStringLiteral("%1").arg(secs, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(total / 60).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(ss);
}

bool passesStartMark(double seconds)
{
    // Whole milliseconds taken from microseconds, so that 1.001 s (1000.9999... ms as a
    // double) counts as 1001 ms.
    return std::isfinite(seconds) && std::llround(seconds * 1e6) / 1000 > 1000;
}

double relativeSeekTarget(double position, double step, double duration)
{
    double target = std::max(0.0, position + step);
    // With a duration of 100, 95 plus 10 gives 100; a NaN duration fails this test and sets no
    // bound.
    if (duration > 0)
        target = std::min(target, duration);
    return target;
}

} // namespace kelm
