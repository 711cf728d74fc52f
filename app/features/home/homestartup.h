#pragma once

#include "core/records/contentitem.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>

namespace kelm {

class HomeController;
class StateContainer;

// How long the start-up waits before it falls back to the rescue playlist.
inline constexpr std::chrono::milliseconds HomeFallbackDelay{500};

// What a home screen starts once its first frame is drawn: the cached catalogue at once, the
// guide of the settings, the rescue playlist when there is still no catalogue after a short
// wait, then the last live channel when the user allows it. Nobody waits for it; a step that
// fails ends it quietly. `home` may go meanwhile: the auto-launch then does not happen.
QCoro::Task<> runHomeStartup(StateContainer &container, QPointer<HomeController> home);

// Plays the last live channel once per home screen: auto_launch must allow it, and the
// content list must hold data with an item of the id last_channel_id names.
void autoLaunchLastChannel(StateContainer &container, HomeController &home);

// The first position of the item whose id is the saved last channel; -1 when none.
int lastChannelIndex(const ContentList &items, const QString &lastChannelId);

// After a home screen's first frame: runHomeStartup, and beside it what the composition
// added (the update check), neither awaited.
void onHomeFirstFrame(StateContainer &container, HomeController &home);

// What the composition runs after every home screen's first frame, beside the start-up.
// Installing replaces the earlier hook; an empty one removes it.
void installHomeFirstFrameHook(std::function<void(StateContainer &)> hook);

} // namespace kelm
