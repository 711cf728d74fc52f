#pragma once

#include "catalogue/details/seriesdata.h"
#include "core/records/contentitem.h"
#include "core/resume/resumeentry.h"

#include <QSet>
#include <QString>

#include <optional>

namespace kelm {

// The title of an episode row and of its player item: the title as it is when it already says
// "episode <number>" (any case); else "S<season> E<number> - <title>", or "E<number> -
// <title>" when the season is empty or "null". The season is the episode's own, else
// `selectedSeason`. Season 2, number 5, "Le retour" gives "S2 E5 - Le retour".
QString formatEpisodeTitle(const SeriesEpisode &episode, const QString &selectedSeason);

// What the resume position says of an episode: watched when marked finished or beyond 95 %;
// in progress when not watched and past its first 10 seconds.
struct EpisodeMarks {
    bool watched = false;
    bool inProgress = false;
};
EpisodeMarks episodeMarks(const ResumeEntry *entry);

// What the player gets for a series: the season's episodes as items, in season order, and
// where to start.
struct EpisodePlaylist {
    ContentList items;
    int startIndex = 0;
};

// Everything the episode items are made with.
struct SeriesPlayback {
    const ContentItem *series = nullptr; // its name is the items' group
    std::optional<XtreamAccount> account; // none for a local series
    QString cover;                        // the page's cover ("" : the series' logo)
};

// The player item of one episode of `seasonKey`: from its own "url", else from the account's
// /series/ address; null when it has neither (or no id to build the address from). Type
// "series_episode", the account in its extras (null values for a local series), the series'
// name as its group, the page's cover (else the series' logo) as its logo.
ContentItemPtr seriesEpisodeItem(const SeriesEpisode &episode, const SeriesPlayback &playback,
                                 const QString &seasonKey);

// The season's episodes that can be played, from `tapped` on the list: an episode plays from
// its own "url", else from the account's /series/ address; one with neither (or with no id
// to build the address from) is left out. Items of type "series_episode", with the account
// in their extras (null values for a local series). The start index is the tapped episode's
// place among the items; none when it cannot be played.
std::optional<EpisodePlaylist> seasonPlaylist(const SeriesSeason &season, const SeriesPlayback &playback,
                                              const QString &tappedId);

// The season's episodes whose ids are in `selected`, in season order, started at the first;
// none when no selected episode of this season can be played.
std::optional<EpisodePlaylist> selectionPlaylist(const SeriesSeason &season, const SeriesPlayback &playback,
                                                 const QSet<QString> &selected);

} // namespace kelm
