#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace kelm {

// Wall-clock time, injectable so that schedules, guides and time stamps can be tested at a
// chosen instant. Production code takes a `const Clock &` and defaults to systemClock().
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch, UTC.
    virtual qint64 nowMs() const = 0;

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    QDateTime nowUtc() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }
};

const Clock &systemClock();

} // namespace kelm
