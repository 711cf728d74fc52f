#include "playback/player/playerrules.h"

#include "playback/engine/streamrequest.h"

#include <QRegularExpression>

namespace kelm {

namespace {

bool isLocalItem(const ContentItem &item)
{
    return item.url.startsWith(QLatin1String("file")) || item.extra.isTrue(u"is_local");
}

} // namespace

QString playUrlFor(const ContentItem &item, PlayUrlMoment moment, qint64 nowMs)
{
    if (isLocalItem(item))
        return item.url;
    if (moment == PlayUrlMoment::Opening) {
        const QString type = item.extra.text(u"type");
        if (type == QLatin1String("series_episode") || type == QLatin1String("movie"))
            return item.url;
    }
    return withReloadParameter(item.url, nowMs);
}

bool isLivePlayerItem(const ContentItem &item)
{
    const BoxValue *type = item.extra.find(u"type");
    const bool liveType = !type || (type->isText() && type->toText() == QLatin1String("live"));
    return liveType && !item.extra.isTrue(u"is_replay");
}

bool isVodLayout(const ContentItem &item, int count)
{
    const QString type = item.extra.text(u"type");
    if (type == QLatin1String("movie") || type == QLatin1String("series_episode") || item.extra.isTrue(u"is_replay"))
        return true;
    return count >= 2 && type != QLatin1String("live");
}

QString cleanStreamName(const QString &name)
{
    static const QRegularExpression bracketed(QStringLiteral("\\(.*?\\)|\\[.*?\\]"));
    static const QRegularExpression separators(QStringLiteral("[\\|\\-\\:\\.\\_\\+]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QStringList tokens = {
        QStringLiteral("FHD"),    QStringLiteral("HEVC"),     QStringLiteral("HD"),    QStringLiteral("SD"),
        QStringLiteral("4K"),     QStringLiteral("UHD"),      QStringLiteral("H265"),  QStringLiteral("1080P"),
        QStringLiteral("720P"),   QStringLiteral("VIP"),      QStringLiteral("RAW"),   QStringLiteral("BACKUP"),
        QStringLiteral("FR:"),    QStringLiteral("FR :"),     QStringLiteral("FR -"),  QStringLiteral("FR |"),
        QStringLiteral("FRANCE :"), QStringLiteral("H.265"),  QStringLiteral("AVC"),   QStringLiteral("LOW"),
        QStringLiteral("HIGH"),   QStringLiteral("MULTI"),    QStringLiteral("DOLBY"), QStringLiteral("50FPS"),
    };
    QString s = name.toUpper();
    s.remove(bracketed);
    for (const QString &token : tokens)
        s.remove(token);
    s.remove(QStringLiteral("PLUS"));
    s.replace(separators, QStringLiteral(" "));
    s = s.trimmed();
    s.replace(spaces, QStringLiteral(" "));
    return s.trimmed();
}

} // namespace kelm
