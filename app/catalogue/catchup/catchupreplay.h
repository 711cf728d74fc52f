#pragma once

#include "catalogue/catchup/catchuplisting.h"
#include "catalogue/catchup/replayrefusal.h"
#include "core/records/contentitem.h"

#include <variant>

namespace kelm {

// The REPLAY item that plays an archive entry of the channel: a timeshift URL on the
// listing's account, the start as the panel reads it, extension "ts". Refused, without
// asking the server, for an entry without a readable end, a listing without an account, and
// a programme older than the channel's archive.
std::variant<ContentItemPtr, ReplayRefusal> catchupReplayItem(const ContentItem &channel,
                                                              const CatchupListing &listing,
                                                              const CatchupEntry &entry, qint64 nowMs);

} // namespace kelm
