/*
 * Turns a chosen archive entry into a playable item, or gives the reason it cannot be played. The
 * checks come first because the URL needs both the entry's end and the listing's account.
 */
#include "catalogue/catchup/catchupreplay.h"

#include "catalogue/catchup/archivewindow.h"
#include "catalogue/xtream/xtreamurls.h"

namespace kelm {

std::variant<ContentItemPtr, ReplayRefusal> catchupReplayItem(const ContentItem &channel,
                                                              const CatchupListing &listing,
                                                              const CatchupEntry &entry, qint64 nowMs)
{
    if (!entry.end)
        return ReplayRefusal::NoTimes;
    if (!listing.account)
        return ReplayRefusal::NoAccount;
    // Judged again at the present time rather than from entry.inArchive, as the programme may have
    // left the archive since the listing was made.
    if (const auto refusal = archiveRefusal(channel, entry.startInstant.toMSecsSinceEpoch(), nowMs))
        return *refusal;

    const QString url = xtreamTimeshiftUrl(*listing.account, entry.start.panelTime(listing.panelZone),
                                           entry.end->panelTime(listing.panelZone), xtreamServerStreamId(channel),
                                           QStringLiteral("ts"));
    // Only an absent title becomes "Programme"; an empty one stays empty. A channel with id 42
    // gives the item id 42_replay.
    auto item = makeContentItem(channel.id + QStringLiteral("_replay"),
                                QStringLiteral("REPLAY : ") + entry.rawTitle.value_or(QStringLiteral("Programme")),
                                QStringLiteral("Replay"), url, channel.logo, std::nullopt,
                                ExtraMap{{QStringLiteral("type"), QStringLiteral("replay")},
                                         {QStringLiteral("is_replay"), true}});
    return item;
}

} // namespace kelm
