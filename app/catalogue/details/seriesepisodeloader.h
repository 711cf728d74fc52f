#pragma once

#include "catalogue/details/seriesdata.h"
#include "core/http/httpprofile.h"
#include "core/records/contentitem.h"
#include "core/settings/settings.h"

#include <QCoroTask>

#include <optional>

namespace kelm {

// The text the page shows when the series information could not be loaded.
inline constexpr char SeriesLoadErrorText[] = "Erreur de chargement des épisodes.";

// A local series: extra "is_local" is true, or the item carries "local_episodes".
bool isLocalSeries(const ContentItem &item);

// The seasons of a local series from its "local_episodes", in list order (season key: extra
// "season" as text, "1" without one), the smallest key by whole-number value selected (a key
// that is no whole number counts as 0). No account; no request is ever made for it.
SeriesEpisodeLoad loadLocalSeriesEpisodes(const ContentItem &item);

// The get_series_info request of an Xtream series. The account is the item's own (extras
// account_host, account_user, account_pass), so a series of one account is never asked of
// another account's server; the settings' account (xtream_host, xtream_user, xtream_pass) only
// when the item names no host or no user. None unless host, user and password are all known.
struct SeriesInfoRequest {
    XtreamAccount account; // host in normal form; it also builds the episode URLs
    QString seriesId;      // extra original_id (else the item id), after its last "_"

    QString url() const;
};
std::optional<SeriesInfoRequest> seriesInfoRequest(const ContentItem &item, const Settings &settings);

struct SeriesLoadOptions {
    // One try, the stream user agent, 45 s for the whole request; tests shorten it.
    HttpOptions http = httpProfileOptions(HttpProfile::SeriesPage);
};

// Seasons, selected season and account of a series; for an Xtream series also the server's
// info, or the error text when the request failed (time-out, network error, a body that is no
// JSON or a JSON value that is neither an object nor null, a status other than 200). An answer
// without episodes, or an account that cannot be completed, gives no seasons and no error.
// The reply is read on a worker thread.
QCoro::Task<SeriesEpisodeLoad> loadSeriesEpisodes(ContentItemPtr item, Settings settings,
                                                  SeriesLoadOptions options = {});

// The info the page starts with, before any reply: the item's name (extra "series_name" when
// present), its logo, extra "plot" ("..." without one) and the genre "Série".
SeriesInfo initialSeriesInfo(const ContentItem &item);

} // namespace kelm
