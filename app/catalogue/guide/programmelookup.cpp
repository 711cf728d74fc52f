#include "catalogue/guide/programmelookup.h"

#include "catalogue/guide/guidestate.h"
#include "core/clock.h"

namespace kelm {

ProgrammeList programmesForEpgId(const Guide &guide, const std::optional<QString> &epgId)
{
    if (!epgId)
        return {};
    if (const ProgrammeList *exact = guide.map().find(*epgId))
        return *exact;
    const qsizetype at = guide.firstKeyIgnoringCase(*epgId);
    return at < 0 ? ProgrammeList() : guide.map().at(at).programmes;
}

std::optional<EpgProgramme> currentProgrammeOf(const Guide &guide, const ContentItem &item, qint64 nowMs)
{
    const ProgrammeList *list = item.epgId ? guide.map().find(*item.epgId) : nullptr;
    if (!list && !item.name.isEmpty()) {
        const qsizetype at = guide.firstKeyInsideName(item.name);
        if (at >= 0)
            list = &guide.map().at(at).programmes;
    }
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

} // namespace kelm
