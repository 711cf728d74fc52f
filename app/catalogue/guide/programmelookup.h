#pragma once

#include "catalogue/guide/guide.h"
#include "core/records/contentitem.h"

#include <optional>

namespace kelm {

class Clock;
struct GuideState;

// The whole list of a channel for the guide screen: the exact key, else the first key equal
// to it ignoring case; empty when nothing matches. The list is the guide's own (shared) list.
ProgrammeList programmesForEpgId(const Guide &guide, const std::optional<QString> &epgId);

// The programme on air at nowMs for an item: the list under its epgId as an exact key, else
// (only when no such key exists) the first key found inside its name; then the first
// programme in list order with start < now < end.
std::optional<EpgProgramme> currentProgrammeOf(const Guide &guide, const ContentItem &item, qint64 nowMs);
std::optional<EpgProgramme> currentProgrammeOf(const Guide &guide, const ContentItem &item, const Clock &clock);

// What a now-playing member shows for an item: nothing while the guide is loading or failed.
std::optional<EpgProgramme> currentProgrammeFor(const GuideState &state, const ContentItem &item,
                                                const Clock &clock);

} // namespace kelm
