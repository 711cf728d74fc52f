/*
 * Finds a channel's programmes in a published guide and the one on air at a given time. There are
 * two routes to a list: by EPG id, exact and then without case, and by item, with the exact id and
 * then the channel's name. The currentProgrammeOf and currentProgrammeFor overloads all end in the
 * item route.
 */
#include "catalogue/guide/programmelookup.h"

#include "catalogue/guide/guidestate.h"
#include "core/clock.h"

namespace kelm {

qsizetype guideKeyOfEpgId(const Guide &guide, const std::optional<QString> &epgId)
{
    if (!epgId)
        return -1;
    const qsizetype exact = guide.map().indexOf(*epgId);
    // The exact key goes first, so that of two keys differing only in case an id finds its own.
    return exact >= 0 ? exact : guide.firstKeyIgnoringCase(*epgId);
}

ProgrammeList programmesForEpgId(const Guide &guide, const std::optional<QString> &epgId)
{
    const qsizetype at = guideKeyOfEpgId(guide, epgId);
    return at < 0 ? ProgrammeList() : guide.map().at(at).programmes;
}

const ProgrammeList *nowPlayingListOf(const Guide &guide, const ContentItem &item)
{
    // An id the guide does not hold is no dead end: the search goes on by name.
    if (item.epgId)
        if (const ProgrammeList *exact = guide.map().find(*item.epgId))
            return exact;
    if (item.name.isEmpty())
        return nullptr;
    const qsizetype at = guide.keyMatchingName(item.name);
    // The list belongs to the guide, so the pointer must not outlive it.
    return at < 0 ? nullptr : &guide.map().at(at).programmes;
}

std::optional<EpgProgramme> currentProgrammeOf(const Guide &guide, const ContentItem &item, qint64 nowMs)
{
    const ProgrammeList *list = nowPlayingListOf(guide, item);
    if (!list)
        return std::nullopt;
    for (const EpgProgramme &p : *list)
        if (p.start < nowMs && p.end > nowMs)
            return p;
    return std::nullopt;
}

std::optional<EpgProgramme> currentProgrammeOf(const Guide &guide, const ContentItem &item, const Clock &clock)
{
    return currentProgrammeOf(guide, item, clock.nowMs());
}

std::optional<EpgProgramme> currentProgrammeFor(const GuideState &state, const ContentItem &item, const Clock &clock)
{
    if (state.kind != GuideState::Kind::Data || !state.guide)
        return std::nullopt;
    return currentProgrammeOf(*state.guide, item, clock);
}

std::optional<qint64> nextProgrammeChange(const ProgrammeList &programmes, qint64 nowMs)
{
    std::optional<qint64> next;
    // Keeps the smallest time after now, whatever the list's order. At 20:30, programmes of
    // 20:00-21:00 and 20:45-21:30 give 20:45; when all are over there is no next change.
    const auto consider = [&](qint64 t) {
        if (t > nowMs && (!next || t < *next))
            next = t;
    };
    for (const EpgProgramme &p : programmes) {
        consider(p.start);
        consider(p.end);
    }
    return next;
}

} // namespace kelm
