#pragma once

#include "core/box/boxvalue.h"

#include <QHash>
#include <QString>

#include <optional>

namespace kelm {

// One saved playback position of a film, episode or replay.
struct ResumeEntry {
    double seconds = 0; // exactly -1 marks the item as finished
    double total = 0;   // the duration in seconds when saved; 0 when unknown
    qint64 ts = 0;      // time of the last save, milliseconds since the epoch

    friend bool operator==(const ResumeEntry &, const ResumeEntry &) = default;
};

// Item id to its saved position.
using ResumeMap = QHash<QString, ResumeEntry>;

// The position marking an item as finished.
inline constexpr double ResumeFinishedSeconds = -1.0;

// seconds / total clamped to 0..1 when total is above 0; otherwise (and for a finished
// entry, or one that is not a number) 0.
double resumeProgress(const ResumeEntry &entry);

// The stored form in resumeBox: {"seconds": double, "total": double, "ts": int ms}, in that order.
BoxValue resumeEntryToMap(const ResumeEntry &entry);

// A stored map back into an entry. A missing (or null) seconds or total reads as 0 and a
// missing ts as `nowMs`; a seconds or total that is no number, or a ts that is no integer,
// makes the entry unreadable (none).
std::optional<ResumeEntry> resumeEntryFromMap(const BoxValue &map, qint64 nowMs);

// Any value resumeBox may hold: the map above, or a plain number of seconds from earlier
// versions (total 0, saved at `nowMs`; -1.0 is how the end of an item is marked).
// Anything else is unreadable (none).
std::optional<ResumeEntry> resumeEntryFromValue(const BoxValue &value, qint64 nowMs);

} // namespace kelm
