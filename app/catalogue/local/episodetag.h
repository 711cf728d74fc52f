#pragma once

#include <QString>

#include <optional>

namespace kelm {

// "S01E02", "1x02" ("s1x3"), "Season 1 Ep 2"... found in a file name.
struct EpisodeTag {
    int season = 0;
    int episode = 0;
    qsizetype position = 0; // where the tag starts in the searched text
};

std::optional<EpisodeTag> findEpisodeTag(const QString &fileName);

} // namespace kelm
