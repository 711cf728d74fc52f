/*
 * Flattens the seasons of a loaded series into one vector, whose index is the picker's row. The
 * list takes over the series, the episodes and the account, and builds a playable item only when a
 * row is asked for.
 */
#include "features/multiview/pickerepisodes.h"

#include "catalogue/details/seriesepisodeitems.h"

namespace kelm {

std::optional<PickerEpisodes> PickerEpisodes::from(ContentItemPtr series, SeriesEpisodeLoad load)
{
    if (!series || !load.errorText.isEmpty())
        return std::nullopt;
    PickerEpisodes list;
    for (SeriesSeason &season : load.seasons)
        for (SeriesEpisode &episode : season.episodes)
            list.m_episodes.push_back(std::move(episode));
    // Seasons may be present and still hold no episode, so the flattened list is tested, not the
    // seasons.
    if (list.m_episodes.empty())
        return std::nullopt;
    list.m_series = std::move(series);
    list.m_account = std::move(load.account);
    return list;
}

QStringList PickerEpisodes::rowTexts() const
{
    QStringList rows;
    rows.reserve(count());
    for (const SeriesEpisode &episode : m_episodes)
        rows << formatEpisodeTitle(episode, episode.season);
    return rows;
}

ContentItemPtr PickerEpisodes::itemAt(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    // With seasons of 10 and 8 episodes, row 10 is the first episode of the second season.
    const SeriesEpisode &episode = m_episodes[std::size_t(row)];
    return seriesEpisodeItem(episode, SeriesPlayback{m_series.get(), m_account, QString()}, episode.season);
}

} // namespace kelm
