#pragma once

#include "core/records/contentitem.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace kelm {

// An extra's text form, as the details screens show it: a text as it is, a number as written
// (a rating 7.5 is "7.5", a season 2 is "2"), a boolean as "true" or "false"; none when the
// extra is absent, null, or a list or map.
std::optional<QString> extraText(const ContentItem &item, QStringView key);

} // namespace kelm
