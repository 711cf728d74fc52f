/*
 * Computes playback progress and converts resume entries to and from box values. Reading accepts
 * two shapes, a map or a bare number, while resumeEntryToMap produces only the map.
 */
#include "core/resume/resumeentry.h"

#include <algorithm>

namespace kelm {

namespace {

const QString kSeconds = QStringLiteral("seconds");
const QString kTotal = QStringLiteral("total");
const QString kTs = QStringLiteral("ts");

bool isMissing(const BoxValue *v)
{
    return !v || v->isNull();
}

} // namespace

double resumeProgress(const ResumeEntry &entry)
{
    // Written as a negation so that a total that is not a number also gives 0.
    if (!(entry.total > 0))
        return 0;
    const double ratio = entry.seconds / entry.total;
    // A finished entry ends here too: -1 / 100 is -0.01, so its progress is 0, not 1. At the other
    // end, 150 / 120 gives 1.25 and is cut to 1.
    if (!(ratio > 0)) // also a ratio that is not a number
        return 0;
    return std::min(ratio, 1.0);
}

BoxValue resumeEntryToMap(const ResumeEntry &entry)
{
    return BoxValue(BoxValue::Map{
        {BoxValue(kSeconds), BoxValue(entry.seconds)},
        {BoxValue(kTotal), BoxValue(entry.total)},
        {BoxValue(kTs), BoxValue(entry.ts)},
    });
}

std::optional<ResumeEntry> resumeEntryFromMap(const BoxValue &map, qint64 nowMs)
{
    if (!map.isMap())
        return std::nullopt;
    const BoxValue *seconds = map.find(kSeconds);
    const BoxValue *total = map.find(kTotal);
    const BoxValue *ts = map.find(kTs);
    // One field of the wrong type rejects the entire entry; only absent or null fields get
    // defaults.
    if ((!isMissing(seconds) && !seconds->isNumber()) || (!isMissing(total) && !total->isNumber())
        || (!isMissing(ts) && !ts->isInt()))
        return std::nullopt;
    ResumeEntry entry;
    entry.seconds = isMissing(seconds) ? 0 : seconds->toDouble();
    entry.total = isMissing(total) ? 0 : total->toDouble();
    entry.ts = isMissing(ts) ? nowMs : ts->toInt();
    return entry;
}

std::optional<ResumeEntry> resumeEntryFromValue(const BoxValue &value, qint64 nowMs)
{
    if (value.isNumber())
        return ResumeEntry{value.toDouble(), 0, nowMs};
    return resumeEntryFromMap(value, nowMs);
}

} // namespace kelm
