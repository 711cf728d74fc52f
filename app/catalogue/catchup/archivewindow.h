#pragma once

#include "catalogue/catchup/replayrefusal.h"

#include <optional>

namespace kelm {

class ContentItem;

// Whether the server keeps past programmes of a channel: its extra "tv_archive" is the
// number 1 or the text "1".
bool hasCatchup(const ContentItem &channel);

// How many days back the server keeps them: extra "tv_archive_duration" as a number or a
// text of one; none when the channel does not say.
std::optional<double> archiveDays(const ContentItem &channel);

// Why a programme of the channel that starts at startMs cannot be replayed at nowMs: not
// started yet, or outside the archive (the channel has none, or the programme started more
// than its archive days ago). None when the server can be asked for it.
std::optional<ReplayRefusal> archiveRefusal(const ContentItem &channel, qint64 startMs, qint64 nowMs);

} // namespace kelm
