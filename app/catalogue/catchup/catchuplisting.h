#pragma once

#include "catalogue/catchup/archivetext.h"
#include "catalogue/xtream/xtreamaccount.h"
#include "catalogue/xtream/xtreamapi.h"
#include "core/records/contentitem.h"
#include "core/settings/settings.h"

#include <QJsonArray>
#include <QTimeZone>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace kelm {

class Clock;
class XtreamServerZones;

// One programme of a channel's archive, as the catch-up screen lists it.
struct CatchupEntry {
    // "title" as the server sent it (the REPLAY item's name carries it undecoded); none when
    // the entry has none.
    std::optional<QString> rawTitle;
    QString title;       // decoded for display; empty when none
    QString description; // decoded for display; empty when none
    ArchiveTime start;
    std::optional<ArchiveTime> end; // none when missing or malformed: such a row does not play
    QDateTime startInstant;         // for the order, and shown in the viewer's time
    // False when the channel's archive does not reach that far back: the row is listed, and a
    // tap says that the programme is not available in replay instead of asking the server.
    bool inArchive = true;
};

// A channel's archive: the programmes that have started, newest first.
struct CatchupListing {
    std::vector<CatchupEntry> entries;
    // The account the table came from (the channel's own, else the settings'), which also
    // serves its replays; none when there is none to ask.
    std::optional<XtreamAccount> account;
    std::optional<QTimeZone> panelZone;
};

// The entries of a get_simple_data_table "epg_listings" list: those whose start reads and
// lies strictly before nowMs, newest first (entries that started together keep the server's
// order). Times without an offset are the panel's wall time.
std::vector<CatchupEntry> catchupEntriesFromTable(const QJsonArray &listings, const ContentItem &channel,
                                                  const std::optional<QTimeZone> &panelZone, qint64 nowMs);

// Fetches the channel's archive table from its own account (the settings' account when the
// channel names none), with the panel's time zone asked for at the same time. Every failure
// gives an empty listing: no account, a server that cannot be reached, a reply without
// "epg_listings". `zones` must outlive the task.
QCoro::Task<CatchupListing> loadCatchupListing(ContentItem channel, Settings settings, XtreamServerZones &zones,
                                               const Clock &clock, XtreamApiOptions options = {});

} // namespace kelm
