#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace kelm {

// A programme's start as a panel reads it in a timeshift URL (its wall time): in the panel's
// own time zone when the panel names a known one; otherwise in the offset the guide wrote
// for the programme; otherwise in local time. A viewer in Paris replaying 20:00 UTC from a
// New York panel asks for 15:00.
QDateTime timeshiftStart(qint64 startMs, std::optional<qint16> writtenOffsetMinutes,
                         const std::optional<QTimeZone> &panelZone);

} // namespace kelm
