#include "catalogue/local/localitem.h"

#include "catalogue/local/localgroups.h"

#include <QUrl>
#include <QUuid>

namespace kelm {

namespace {
// Our own namespace for name-based item ids; never change it, or every stored id changes.
const QUuid LocalItemNamespace(QStringLiteral("{460a68aa-042e-4aab-a975-bfb7ad181330}"));
} // namespace

QString localFileName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString localFileUrl(const QString &path)
{
    QString normalised = path;
    normalised.replace(u'\\', u'/');
    // A drive path (C:/...) becomes /C:/... as a URL path; a POSIX path brings its own slash,
    // and //server/share names the server as the URL's host, as on Windows.
    if (!normalised.startsWith(u'/'))
        normalised.prepend(u'/');
    // Percent-encoded, so names with "%", "#", "?" or spaces stay one valid URL the media
    // engine can open.
    return QUrl::fromLocalFile(normalised).toString(QUrl::FullyEncoded);
}

QString localItemId(const QString &accountKey, const QString &url)
{
    return QUuid::createUuidV5(LocalItemNamespace, accountKey + u'\n' + url)
        .toString(QUuid::WithoutBraces);
}

QString seriesNameFromFileName(const QString &fileName, const EpisodeTag &tag)
{
    QString name = fileName.left(tag.position);
    for (QChar &c : name) {
        if (c == u'.' || c == u'_')
            c = u' ';
    }
    name = name.simplified();
    // "Show - S01E02" names the series "Show", like "Show.S01E02" does.
    while (!name.isEmpty() && (name.endsWith(u'-') || name.endsWith(u' ')))
        name.chop(1);
    return name;
}

ContentItemPtr buildLocalItem(const QString &path, const std::optional<TmdbResult> &metadata,
                              const QString &accountKey)
{
    const QString fileName = localFileName(path);
    const std::optional<EpisodeTag> tag = findEpisodeTag(fileName);
    const QString url = localFileUrl(path);

    ExtraMap extra;
    extra.insert(QStringLiteral("is_local"), true);
    extra.insert(QStringLiteral("type"), tag ? QStringLiteral("series_episode") : QStringLiteral("movie"));
    if (tag) {
        extra.insert(QStringLiteral("season"), QString::number(tag->season));
        extra.insert(QStringLiteral("episode"), QString::number(tag->episode));
        const QString series = metadata ? metadata->name : seriesNameFromFileName(fileName, *tag);
        // Without a name the episode joins the catalogue's unknown series.
        if (!series.isEmpty())
            extra.insert(QStringLiteral("series_name"), series);
    }
    if (metadata) {
        extra.insert(QStringLiteral("plot"), metadata->overview);
        extra.insert(QStringLiteral("rating"), metadata->rating);
        extra.insert(QStringLiteral("year"), metadata->year);
        if (metadata->cover)
            extra.insert(QStringLiteral("cover"), *metadata->cover);
    }

    const QString name = (metadata && !tag) ? metadata->name : fileName;
    return makeContentItem(localItemId(accountKey, url), name,
                           tag ? LocalSeriesGroup : LocalFilmsGroup, url,
                           metadata ? metadata->cover : std::nullopt, std::nullopt, std::move(extra));
}

} // namespace kelm
