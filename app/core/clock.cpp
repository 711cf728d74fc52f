/*
 * Provides the real system time through one shared Clock, built on the first call.
 */
#include "core/clock.h"

namespace kelm {

namespace {

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

} // namespace

const Clock &systemClock()
{
    static const SystemClock clock;
    return clock;
}

} // namespace kelm
