#pragma once

#include <QStringView>

#include <optional>
#include <string_view>

namespace kelm {

// XMLTV time "YYYYMMDDhhmmss" with an optional "+hhmm"/"-hhmm" offset -> milliseconds since
// the epoch (UTC). Without an offset (or with a named zone such as "BST") the digits are
// taken as UTC. Fewer than 14 characters, or a non-digit among the 14, gives none.
std::optional<qint64> parseXmltvTime(QStringView text);
std::optional<qint64> parseXmltvTime(std::string_view text);

} // namespace kelm
