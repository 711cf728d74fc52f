#pragma once

#include "catalogue/xtream/xtreamaccount.h"

#include <QDateTime>
#include <QString>

namespace kelm {

class ContentItem;

// The Xtream-Codes URL layouts. Every value placed into a URL goes through
// encodeXtreamComponent: ordinary user names, passwords and ids come out verbatim,
// while the characters that would change the URL's structure are percent-encoded.
QString encodeXtreamComponent(const QString &value);

// <host>/player_api.php?username=<user>&password=<pass>: the account and server information
QString xtreamAccountInfoUrl(const XtreamAccount &account);
// <host>/player_api.php?username=<user>&password=<pass>&action=<action>
QString xtreamApiUrl(const XtreamAccount &account, const QString &action);
// API call get_series_info, then &series_id=<id>
QString xtreamSeriesInfoUrl(const XtreamAccount &account, const QString &seriesId);
// API call get_simple_data_table, then &stream_id=<id>
QString xtreamEpgTableUrl(const XtreamAccount &account, const QString &streamId);

// <host>/live/<user>/<pass>/<stream id>.ts
QString xtreamLiveUrl(const XtreamAccount &account, const QString &streamId);
// <host>/movie/<user>/<pass>/<stream id>.<ext>; an empty extension gives "mp4".
QString xtreamMovieUrl(const XtreamAccount &account, const QString &streamId,
                       const QString &containerExtension);
// <host>/series/<user>/<pass>/<episode id>.<ext>. The extension comes from the server's series
// information: one that is not plain ASCII letters and digits (empty, "m k", "mp4?x=1") gives
// "mp4", so no reply can add a path segment or a query to the episode's address.
QString xtreamEpisodeUrl(const XtreamAccount &account, const QString &episodeId,
                         const QString &containerExtension);
// <host>/xmltv.php?username=<user>&password=<pass>
QString xtreamXmltvUrl(const XtreamAccount &account);

// The extension of a timeshift URL: the format when it is plain ASCII letters and digits
// ("ts", "m3u8"), otherwise "ts".
QString timeshiftExtension(const QString &format);

// <host>/timeshift/<user>/<pass>/<minutes>/<yyyy-MM-dd:HH-mm>/<stream id>.<ext>
// The duration is end - start in whole minutes, truncated; the start is written in
// its own time zone (see timeshiftStart for the zone a panel reads). The extension goes
// through timeshiftExtension.
QString xtreamTimeshiftUrl(const XtreamAccount &account, const QDateTime &start,
                           const QDateTime &end, const QString &streamId,
                           const QString &extension);

// The server's stream id of an Xtream item: extra original_id when present, else the
// text of the id after its last "_" (the whole id when it has none).
QString xtreamServerStreamId(const ContentItem &item);

} // namespace kelm
