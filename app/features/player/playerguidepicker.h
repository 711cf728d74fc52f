#pragma once

#include <QPointer>

#include <QCoroTask>

namespace kelm {

class ContentItem;
class PlaybackSession;

// The guide as the player's channel picker: playback pauses (or plays on) while the guide shows,
// then a channel handed back plays (a replay or a channel outside the list under its own URL,
// a channel of the list by its index); none, or the channel already playing, plays the current
// item of the list again. Nothing happens when the session closed meanwhile.
QCoro::Task<void> pickChannelFromGuide(QPointer<PlaybackSession> session);

// Whether the player offers the channel's catch-up archive: its extra "tv_archive" is 1 or "1".
bool offersCatchup(const ContentItem *item);
// The archive of the channel playing, on top of the player; playback pauses (or plays on).
void openCatchupOf(PlaybackSession &session);

} // namespace kelm
