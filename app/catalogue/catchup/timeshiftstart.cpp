/*
 * Expresses a programme's start instant in the clock its panel is taken to use.
 */
#include "catalogue/catchup/timeshiftstart.h"

namespace kelm {

QDateTime timeshiftStart(qint64 startMs, std::optional<qint16> writtenOffsetMinutes,
                         const std::optional<QTimeZone> &panelZone)
{
    if (panelZone && panelZone->isValid())
        return QDateTime::fromMSecsSinceEpoch(startMs, *panelZone);
    // The guide's offset is in minutes and Qt wants seconds: 120 becomes 7200.
    if (writtenOffsetMinutes)
        return QDateTime::fromMSecsSinceEpoch(startMs, Qt::OffsetFromUTC, int(*writtenOffsetMinutes) * 60);
    return QDateTime::fromMSecsSinceEpoch(startMs);
}

} // namespace kelm
