#pragma once

#include "catalogue/guide/guide.h"
#include "core/records/contentitem.h"

#include <optional>

namespace kelm {

class Clock;
struct GuideState;

// The position in the guide's map of the channel the guide screen shows for an epg id: the
// exact key, else the first key equal to it ignoring case; -1 when nothing matches.
qsizetype guideKeyOfEpgId(const Guide &guide, const std::optional<QString> &epgId);

// The whole list of a channel for the guide screen (the list at guideKeyOfEpgId); empty when
// nothing matches. The list is the guide's own (shared) list.
ProgrammeList programmesForEpgId(const Guide &guide, const std::optional<QString> &epgId);

// The list the now-playing lookup reads for an item: the list under its epgId as an exact
// key, else (only when no such key exists) the list of the key matching its name
// (Guide::keyMatchingName); null when neither exists.
const ProgrammeList *nowPlayingListOf(const Guide &guide, const ContentItem &item);

// The programme on air at nowMs for an item: the first programme of nowPlayingListOf, in list
// order, with start < now < end.
std::optional<EpgProgramme> currentProgrammeOf(const Guide &guide, const ContentItem &item, qint64 nowMs);
std::optional<EpgProgramme> currentProgrammeOf(const Guide &guide, const ContentItem &item, const Clock &clock);

// What a now-playing member shows for an item: nothing while the guide is loading or failed.
std::optional<EpgProgramme> currentProgrammeFor(const GuideState &state, const ContentItem &item,
                                                const Clock &clock);

// The first instant after nowMs at which a programme of the list starts or ends, that is the
// next time the programme on air can change; none when no programme starts or ends later.
std::optional<qint64> nextProgrammeChange(const ProgrammeList &programmes, qint64 nowMs);

} // namespace kelm
