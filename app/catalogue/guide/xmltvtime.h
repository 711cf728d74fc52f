#pragma once

#include <QStringView>

#include <optional>
#include <string_view>

namespace kelm {

// XMLTV time "YYYYMMDDhhmmss" or "YYYYMMDDhhmm" (seconds 0), each with an optional
// "+hhmm"/"-hhmm" offset -> milliseconds since the epoch (UTC). Without an offset (or with a
// named zone such as "BST") the digits are taken as UTC. Anything that does not start with
// 12 or 14 digits gives none.
std::optional<qint64> parseXmltvTime(QStringView text);
std::optional<qint64> parseXmltvTime(std::string_view text);

// The same instant with the offset the text wrote, in minutes east of UTC (none when it wrote
// none): a panel's own guide tells its wall time this way.
struct XmltvTime {
    qint64 ms = 0;
    std::optional<qint16> offsetMinutes;
};
std::optional<XmltvTime> parseXmltvTimeWithOffset(std::string_view text);

} // namespace kelm
