/*
 * Derives search terms by cutting the text down in a fixed order: extension, year, season tag,
 * separators, noise words. Each step works on what the one before it left, so
 * "Dune.2021.1080p.mkv" loses ".mkv", gives the year 2021 and ends as "Dune".
 */
#include "catalogue/metadata/mediafilename.h"

#include <QRegularExpression>

namespace kelm {

namespace {
// No UseUnicodePropertiesOption: \b and \d stay ASCII, so "_2019" is not a year boundary.
constexpr auto Insensitive = QRegularExpression::CaseInsensitiveOption;
} // namespace

MediaSearchTerms parseMediaFileName(const QString &text)
{
    static const QRegularExpression extension(QStringLiteral("\\.(mp4|mkv|avi|mov|ts|wmv|flv)$"),
                                              Insensitive);
    static const QRegularExpression year(QStringLiteral("\\b(19|20)\\d{2}\\b"));
    static const QRegularExpression season(QStringLiteral("(S|Season|saison)[\\s\\.]?(\\d{1,2})"),
                                           Insensitive);
    static const QRegularExpression noise(
        QStringLiteral("\\b(fhd|hd|4k|1080p|720p|french|vostfr|multi|webrip|bluray)\\b"), Insensitive);

    MediaSearchTerms terms;
    QString rest = text;
    rest.remove(extension);

    if (const QRegularExpressionMatch m = year.match(rest); m.hasMatch()) {
        terms.year = m.captured(0);
        rest.truncate(m.capturedStart(0));
    }
    if (const QRegularExpressionMatch m = season.match(rest); m.hasMatch())
        rest.truncate(m.capturedStart(0));

    // Separators must become spaces before the noise words go: an underscore counts as a word
    // character, so \b would not match around "1080p" in "Film_1080p_x".
    for (QChar &c : rest) {
        if (c == u'.' || c == u'_' || c == u'-')
            c = u' ';
    }
    rest.remove(noise);
    terms.title = rest.simplified();
    return terms;
}

} // namespace kelm
