// Arbitrary bytes as a get_series_info reply body; the first byte chooses the declared
// Content-Type. What reads is a page the series screen can show: each season once, its
// episodes filed under it and in episode order, no id twice in a season, the selected season
// the smallest key.
#include "fuzzsupport.h"

#include "catalogue/details/seriesinforeply.h"

#include <QSet>

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto input = kelm::fuzz::choiceAndBytes(data, size);
    if (!input)
        return 0;
    const kelm::SeriesInfo fallback{QStringLiteral("Fallback"), QStringLiteral("http://img/c.jpg"), {}, {}};

    const kelm::Result<kelm::SeriesInfoReply> reply =
        kelm::readSeriesInfoReply(input->bytes, kelm::fuzz::declaredContentType(input->choice), fallback);
    if (!reply)
        return 0;
    if (reply->seasons.empty() != reply->selectedSeason.isEmpty())
        std::abort();
    QSet<QString> keys;
    for (const kelm::SeriesSeason &season : reply->seasons) {
        if (keys.contains(season.key) || season.episodes.empty())
            std::abort();
        keys.insert(season.key);
        if (kelm::compareSeasonKeys(reply->selectedSeason, season.key) > 0)
            std::abort();
        QSet<QString> ids;
        for (size_t i = 0; i < season.episodes.size(); ++i) {
            const kelm::SeriesEpisode &episode = season.episodes[i];
            if (episode.season != season.key)
                std::abort();
            if (i > 0 && kelm::compareEpisodeNumbers(season.episodes[i - 1], episode) > 0)
                std::abort();
            if (!episode.id.isEmpty() && ids.contains(episode.id))
                std::abort();
            ids.insert(episode.id);
        }
    }
    if (!reply->selectedSeason.isEmpty() && !keys.contains(reply->selectedSeason))
        std::abort();
    return 0;
}
