#pragma once

#include <QString>

#include <optional>

namespace kelm {

// One programme of the guide. Times are milliseconds since the Unix epoch (UTC).
// A plain value: guides hold a million of these, so it carries no box attachment;
// its adapter wraps it when it has to be stored.
struct EpgProgramme {
    static constexpr int TypeId = 1;

    QString channelId;
    qint64 start = 0;
    qint64 end = 0;
    QString title;
    std::optional<QString> description;
    // The start's UTC offset in minutes as the guide wrote it; none when it wrote none (and
    // for programmes read back from the guide cache, which keeps instants only). A replay
    // asks a panel that names no time zone for its wall time through it.
    std::optional<qint16> startOffsetMinutes;

    // The same programme at the same instants, however the guide wrote them: a guide read back
    // from the cache equals the guide it was written from.
    friend bool operator==(const EpgProgramme &a, const EpgProgramme &b)
    {
        return a.channelId == b.channelId && a.start == b.start && a.end == b.end && a.title == b.title
            && a.description == b.description;
    }
};

} // namespace kelm
