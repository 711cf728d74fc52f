/*
 * Finds the first season and episode mark in a file name, whatever its case: "Show.S01E02.mkv"
 * gives season 1, episode 2 and position 5.
 */
#include "catalogue/local/episodetag.h"

#include <QRegularExpression>

namespace kelm {

std::optional<EpisodeTag> findEpisodeTag(const QString &fileName)
{
    static const QRegularExpression tag(
        QStringLiteral("(S|Season)[ ]?(\\d{1,2})[ ]?(E|x|Ep)[ ]?(\\d{1,2})"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = tag.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    return EpisodeTag{m.captured(2).toInt(), m.captured(4).toInt(), m.capturedStart(0)};
}

} // namespace kelm
