/*
 * Filters content items and writes them as an M3U playlist, in memory first and then to disk. A
 * list passes the hidden group and id filter, becomes one UTF-8 buffer, and goes out through
 * QSaveFile, which replaces the target only on commit. Filtering is a separate step: the writing
 * functions export each item they are handed, hidden or not.
 */
#include "catalogue/m3u/m3uwriter.h"

#include <QSaveFile>

namespace kelm {

namespace {

// Works on the encoded bytes: in UTF-8 a line break or quote byte is never part of a longer
// character, so single bytes can be replaced. "A\r\nB" becomes A, two spaces, B.
void appendValue(QByteArray &out, const QString &value, bool insideQuotes)
{
    QByteArray bytes = value.toUtf8();
    for (char &c : bytes) {
        if (c == '\n' || c == '\r')
            c = ' ';
        else if (insideQuotes && c == '"')
            c = '\'';
    }
    out += bytes;
}

void appendAttribute(QByteArray &out, const char *key, const QString &value)
{
    out += key;
    out += "=\"";
    appendValue(out, value, true);
    out += '"';
}

} // namespace

ContentList itemsForM3uExport(const ContentList &items, const QSet<QString> &hiddenGroups,
                              const QSet<QString> &hiddenIds)
{
    ContentList kept;
    kept.reserve(items.size());
    for (const ContentItemPtr &item : items) {
        if (item->group && hiddenGroups.contains(*item->group))
            continue;
        if (hiddenIds.contains(item->id))
            continue;
        kept.push_back(item);
    }
    return kept;
}

QByteArray writeM3u(const ContentList &items)
{
    QByteArray out;
    // A rough guess that saves regrowth; longer output still fits, as the buffer grows on demand.
    out.reserve(qsizetype(16 + items.size() * 200));
    out += "#EXTM3U\n";
    for (const ContentItemPtr &item : items) {
        out += "#EXTINF:-1 ";
        appendAttribute(out, "group-title", item->group.value_or(QString()));
        if (item->logo) {
            out += ' ';
            appendAttribute(out, "tvg-logo", *item->logo);
        }
        if (item->epgId) {
            out += ' ';
            appendAttribute(out, "tvg-id", *item->epgId);
        }
        out += ',';
        appendValue(out, item->name, false);
        out += '\n';
        appendValue(out, item->url, false);
        out += '\n';
    }
    return out;
}

QString withM3uExtension(const QString &path)
{
    if (path.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive))
        return path;
    return path + QLatin1String(".m3u");
}

Result<M3uExport> exportM3uFile(const QString &path, const ContentList &items)
{
    const QString target = withM3uExtension(path);
    const QByteArray text = writeM3u(items);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(file.errorString());
    if (file.write(text) != text.size()) {
        // Taken before cancelWriting(), which sets an error text of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        return makeError(error);
    }
    // Until this succeeds the data sits in a temporary file, so the failures above leave the old
    // playlist in place.
    if (!file.commit())
        return makeError(file.errorString());
    return M3uExport{target, int(items.size())};
}

QString m3uExportNothingMessage()
{
    return QStringLiteral("0 chaînes !");
}

QString m3uExportMessage(const Result<M3uExport> &result)
{
    if (!result)
        return QStringLiteral("Erreur: ") + result.errorMessage();
    return QString::number(result->count) + QStringLiteral(" chaînes exportées !");
}

} // namespace kelm
