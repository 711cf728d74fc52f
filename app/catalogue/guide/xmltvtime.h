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

} // namespace kelm
