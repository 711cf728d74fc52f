/*
 * Decides from a channel's extra values whether a programme can be replayed at a given moment.
 */
#include "catalogue/catchup/archivewindow.h"

#include "core/records/contentitem.h"

#include <cmath>

namespace kelm {

bool hasCatchup(const ContentItem &channel)
{
    const BoxValue *archive = channel.extra.find(u"tv_archive");
    if (!archive)
        return false;
    if (archive->isNumber())
        return archive->toDouble() == 1.0;
    return archive->isText() && archive->toText() == u"1";
}

std::optional<double> archiveDays(const ContentItem &channel)
{
    const BoxValue *days = channel.extra.find(u"tv_archive_duration");
    if (!days)
        return std::nullopt;
    if (days->isNumber())
        return days->toDouble();
    if (days->isText()) {
        bool ok = false;
        const double value = days->toText().trimmed().toDouble(&ok);
        if (ok && std::isfinite(value))
            return value;
    }
    return std::nullopt;
}

std::optional<ReplayRefusal> archiveRefusal(const ContentItem &channel, qint64 startMs, qint64 nowMs)
{
    // Checked first, so a future programme on a channel without an archive gives NotStarted.
    if (startMs > nowMs)
        return ReplayRefusal::NotStarted;
    if (!hasCatchup(channel))
        return ReplayRefusal::NotInArchive;
    // Without a stated length, age alone refuses nothing. Seven days keep 604800000 ms, and a
    // programme exactly that old still passes.
    if (const std::optional<double> days = archiveDays(channel)) {
        const double keptMs = *days * 24 * 3600 * 1000;
        if (double(nowMs - startMs) > keptMs)
            return ReplayRefusal::NotInArchive;
    }
    return std::nullopt;
}

} // namespace kelm
