/*
 * Turns episodes into items the player can open, and gathers them into playlists. Both playlist
 * functions build each item through seriesEpisodeItem, which returns null when no address can be
 * formed, and they skip those episodes. Titles and resume marks are derived here too, from the
 * episode's fields and the stored position alone.
 */
#include "catalogue/details/seriesepisodeitems.h"

#include "catalogue/xtream/xtreamurls.h"

namespace kelm {

ContentItemPtr seriesEpisodeItem(const SeriesEpisode &episode, const SeriesPlayback &playback, const QString &season)
{
    QString url;
    // The episode's own address wins over one built from the account. Building one needs both an
    // account and an id.
    if (episode.url)
        url = *episode.url;
    else if (playback.account && !episode.id.isEmpty())
        url = xtreamEpisodeUrl(*playback.account, episode.id, episode.containerExtension);
    if (url.isEmpty())
        return nullptr;

    ExtraMap extra;
    extra.reserve(4);
    extra.append(QStringLiteral("type"), QStringLiteral("series_episode"));
    if (playback.account) {
        extra.append(QStringLiteral("account_host"), playback.account->host);
        extra.append(QStringLiteral("account_user"), playback.account->user);
        extra.append(QStringLiteral("account_pass"), playback.account->pass);
    } else {
        // The account keys are written as null values rather than left out, so items of local and
        // server series carry the same four extras.
        extra.append(QStringLiteral("account_host"), BoxValue());
        extra.append(QStringLiteral("account_user"), BoxValue());
        extra.append(QStringLiteral("account_pass"), BoxValue());
    }
    const QString series = playback.series ? playback.series->name : QString();
    std::optional<QString> logo;
    if (!playback.cover.isEmpty())
        logo = playback.cover;
    else if (playback.series)
        logo = playback.series->logo;
    return makeContentItem(episode.id, formatEpisodeTitle(episode, season), series, url, logo, std::nullopt,
                           std::move(extra));
}

QString formatEpisodeTitle(const SeriesEpisode &episode, const QString &selectedSeason)
{
    const QString season = episode.season.isEmpty() ? selectedSeason : episode.season;
    const QString &number = episode.episodeNum;
    const QString &title = episode.title;
    // A title that already names its number is kept, so "Episode 3" with number "3" gets no
    // prefix. Otherwise season "1", number "3" and title "Pilot" give "S1 E3 - Pilot", or "E3 -
    // Pilot" when the season is empty or "null".
    if (title.toLower().contains(QStringLiteral("episode ") + number))
        return title;
    if (season != u"null" && !season.isEmpty())
        return QStringLiteral("S%1 E%2 - %3").arg(season, number, title);
    return QStringLiteral("E%1 - %2").arg(number, title);
}

EpisodeMarks episodeMarks(const ResumeEntry *entry)
{
    EpisodeMarks marks;
    if (!entry)
        return marks;
    // The two marks exclude each other. A progress of exactly 0.95 is not yet watched, and a
    // position of 10 seconds or less gives no in-progress mark.
    marks.watched = entry->seconds == ResumeFinishedSeconds || resumeProgress(*entry) > 0.95;
    marks.inProgress = !marks.watched && entry->seconds > 10;
    return marks;
}

std::optional<EpisodePlaylist> seasonPlaylist(const SeriesSeason &season, const SeriesPlayback &playback,
                                              const QString &tappedId)
{
    EpisodePlaylist playlist;
    int start = -1;
    for (const SeriesEpisode &episode : season.episodes) {
        ContentItemPtr item = seriesEpisodeItem(episode, playback, season.key);
        if (!item)
            continue;
        // The index counts only the items kept so far. If the first of three episodes has no
        // address and the third is tapped, start is 1, not 2. When an id occurs twice, the first
        // playable one is taken.
        if (start < 0 && episode.id == tappedId)
            start = int(playlist.items.size());
        playlist.items.push_back(std::move(item));
    }
    // A tapped episode that is absent or has no address yields no playlist, even if others in the
    // season could play.
    if (start < 0)
        return std::nullopt;
    playlist.startIndex = start;
    return playlist;
}

std::optional<EpisodePlaylist> selectionPlaylist(const SeriesSeason &season, const SeriesPlayback &playback,
                                                 const QSet<QString> &selected)
{
    EpisodePlaylist playlist;
    for (const SeriesEpisode &episode : season.episodes) {
        // Walking the season rather than the set gives the items the season's order, whatever
        // order they were selected in.
        if (!selected.contains(episode.id))
            continue;
        if (ContentItemPtr item = seriesEpisodeItem(episode, playback, season.key))
            playlist.items.push_back(std::move(item));
    }
    if (playlist.items.empty())
        return std::nullopt;
    return playlist;
}

} // namespace kelm
