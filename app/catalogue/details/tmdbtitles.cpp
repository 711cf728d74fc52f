#include "catalogue/details/tmdbtitles.h"

#include <QRegularExpression>

namespace kelm {

namespace {

// Every part from `open` to the nearest `close` after it; an opening mark without a closing
// one stays.
QString withoutEnclosed(const QString &text, QChar open, QChar close)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(close, start + 1);
        if (end < 0)
            break;
        out.append(QStringView(text).mid(from, start - from));
        from = end + 1;
    }
    out.append(QStringView(text).mid(from));
    return out;
}

QString withoutVideoExtension(const QString &text, Qt::CaseSensitivity cs)
{
    for (QLatin1StringView extension : {QLatin1StringView(".mp4"), QLatin1StringView(".mkv"),
                                         QLatin1StringView(".avi"), QLatin1StringView(".ts")})
        if (text.endsWith(extension, cs))
            return text.chopped(extension.size());
    return text;
}

} // namespace

QString cleanTitleForTmdb(const QString &name)
{
    // Capitals are exact: a lower-case letter ends the prefix, so "Lost: ..." keeps its name.
    static const QRegularExpression prefix(QStringLiteral("^[A-Z0-9\\s]+[:|\\-]\\s*"));
    QString title = withoutVideoExtension(name, Qt::CaseInsensitive);
    title = withoutEnclosed(title, u'[', u']');
    title = withoutEnclosed(title, u'(', u')');
    title = withoutEnclosed(title, u'{', u'}');
    title.remove(prefix);
    return title.trimmed();
}

QString seriesTmdbTitle(const QString &name)
{
    return withoutEnclosed(withoutVideoExtension(name, Qt::CaseSensitive), u'[', u']');
}

} // namespace kelm
