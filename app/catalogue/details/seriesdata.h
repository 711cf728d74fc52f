#pragma once

#include "catalogue/xtream/xtreamaccount.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelm {

// One episode as the series page lists it, read from the server's series information or from
// a local series' episode items. Values keep the server's own text form (a number 3 is "3").
struct SeriesEpisode {
    QString id;                        // "" when the server sent none
    QString title;                     // "title", else "name", else "Episode"
    QString episodeNum = QStringLiteral("0"); // as sent; "0" when absent
    QString season;                    // the key of the season it is filed under
    QString containerExtension = QStringLiteral("mp4");
    std::optional<QString> url;        // servers normally send none; local files always

    friend bool operator==(const SeriesEpisode &, const SeriesEpisode &) = default;
};

// A season key ("1", "2", "Specials") with its episodes in the order the page lists them.
struct SeriesSeason {
    QString key;
    std::vector<SeriesEpisode> episodes;

    friend bool operator==(const SeriesSeason &, const SeriesSeason &) = default;
};

// The seasons in the order their keys first appeared (the chips' order).
using SeriesSeasons = std::vector<SeriesSeason>;

// What the page shows beside the episodes.
struct SeriesInfo {
    QString name;
    QString cover; // "" when there is none (a placeholder shows)
    QString plot;
    QString genre;

    friend bool operator==(const SeriesInfo &, const SeriesInfo &) = default;
};

// What loading a series' episodes gives the page.
struct SeriesEpisodeLoad {
    SeriesSeasons seasons;
    QString selectedSeason;
    // The account that builds the episode URLs; none for a local series.
    std::optional<XtreamAccount> account;
    // The server's description of the series, when its reply carried one.
    std::optional<SeriesInfo> info;
    // Set when the request failed: the page shows it with a retry button.
    QString errorText;
};

// The season of a key; null when the key is not there.
inline const SeriesSeason *findSeason(const SeriesSeasons &seasons, const QString &key)
{
    for (const SeriesSeason &season : seasons)
        if (season.key == key)
            return &season;
    return nullptr;
}

} // namespace kelm
