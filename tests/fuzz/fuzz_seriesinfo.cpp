// Arbitrary bytes as a get_series_info reply body; the first byte chooses the declared
// Content-Type. What reads is a page the series screen can show: each season once, its
// episodes filed under it and in episode order, no id twice in a season, the selected season
// the smallest key.
#include "fuzzsupport.h"

#include "catalogue/details/seriesinforeply.h"

#include <QSet>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kelm::fuzz::initialiseQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QByteArray types[] = {
        "application/json", "application/json; charset=utf-8", "text/html; charset=ISO-8859-1",
        "text/plain; charset=utf-16", "", "application/json; charset=no-such-charset",
    };
    const QByteArray &type = types[data[0] % std::size(types)];
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const kelm::SeriesInfo fallback{QStringLiteral("Fallback"), QStringLiteral("http://img/c.jpg"), {}, {}};

    const kelm::Result<kelm::SeriesInfoReply> reply = kelm::readSeriesInfoReply(body, type, fallback);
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
