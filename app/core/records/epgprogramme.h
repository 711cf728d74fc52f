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

    friend bool operator==(const EpgProgramme &, const EpgProgramme &) = default;
};

} // namespace kelm
