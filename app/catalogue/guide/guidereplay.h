#pragma once

#include "catalogue/catchup/replayrefusal.h"
#include "catalogue/guide/guidemap.h"
#include "catalogue/xtream/xtreamaccount.h"
#include "core/records/contentitem.h"
#include "core/settings/settings.h"

#include <QTimeZone>

#include <QCoroTask>

#include <optional>
#include <variant>

namespace kelm {

class Clock;
class XtreamServerZones;

// The playlist a guide replay opens in place of the player: one REPLAY item per programme of
// the channel from the chosen one up to the one on air now, earliest first, and the index of
// the chosen one.
struct GuideReplayPlan {
    ContentList items;
    int startIndex = 0;
};

// What a guide replay needs besides the channel and its programmes.
struct GuideReplayContext {
    XtreamAccount account;
    std::optional<QTimeZone> panelZone; // the zone the panel names, when known
    QString format;                     // settings key replay_format
    qint64 nowMs = 0;
};

// The programmes a replay of programmes[chosen] plays: those starting at or after its start
// and strictly before nowMs, sorted by start (programmes starting together keep the guide's
// order), with the position of the chosen one among them (0 when it is not there).
struct ReplaySelection {
    std::vector<int> programmes; // indexes into the list
    int startIndex = 0;
};
ReplaySelection replaySelection(const ProgrammeList &programmes, int chosen, qint64 nowMs);

// The playlist for programmes[chosen] of the channel; refused when the chosen programme has not
// started, lies outside the channel's archive, or nothing is left to play. Each URL asks the
// panel for the programme's start in its own wall time (timeshiftStart) with the whole
// programme's length, the extension from `format` (timeshiftExtension).
std::variant<GuideReplayPlan, ReplayRefusal> buildGuideReplay(const ContentItem &channel,
                                                              const ProgrammeList &programmes, int chosen,
                                                              const GuideReplayContext &context);

// buildGuideReplay with the channel's own account (the settings' account when it names none),
// settings key replay_format and the panel's zone from `zones` (asked for when not known yet).
// `zones` must outlive the task.
QCoro::Task<std::variant<GuideReplayPlan, ReplayRefusal>>
prepareGuideReplay(ContentItem channel, ProgrammeList programmes, int chosen, Settings settings,
                   XtreamServerZones &zones, const Clock &clock);

} // namespace kelm
