/*
 * Decides, from an item's kind and extra fields, which URL it plays under and which layout it
 * gets, and finds a namesake to stand in for a stream. Nothing is remembered between calls: the
 * time and the tried URLs come in as arguments, so the caller owns both. The namesake search
 * compares names through cleanStreamName, so a change to the cleaning also changes which items
 * count as the same channel.
 */
#include "playback/player/playerrules.h"

#include "playback/engine/streamrequest.h"

#include <QRegularExpression>

namespace kelm {

namespace {

bool isLocalItem(const ContentItem &item)
{
    return item.url.startsWith(QLatin1String("file")) || item.extra.isTrue(u"is_local");
}

// Films as the player's rules name them: "movie" only. The older spelling "vod", which no
// source writes, keeps the channel rules here (a fresh address, the layout of its list).
bool isPlayerFilm(const ContentItem &item)
{
    return item.kind() == ItemKind::Film && item.extra.text(u"type") != u"vod";
}

// A type written out as "live", as opposed to no type at all.
bool isTypedLive(const ContentItem &item)
{
    return item.kind() == ItemKind::Live && item.extra.find(u"type") != nullptr;
}

} // namespace

QString playUrlFor(const ContentItem &item, PlayUrlMoment moment, qint64 nowMs)
{
    if (isLocalItem(item))
        return item.url;
    if (moment == PlayUrlMoment::Opening && (item.kind() == ItemKind::Episode || isPlayerFilm(item)))
        return item.url;
    return withReloadParameter(item.url, nowMs);
}

bool isLivePlayerItem(const ContentItem &item)
{
    return isLiveKind(item.kind()) && !item.extra.isTrue(u"is_replay");
}

bool isVodLayout(const ContentItem &item, int count)
{
    if (isPlayerFilm(item) || item.kind() == ItemKind::Episode || item.extra.isTrue(u"is_replay"))
        return true;
    // What gets here without a type is judged by the length of the list: one untyped item gets the
    // channel layout, three get the film layout. Three items typed "live" keep the channel layout,
    // while "vod" films follow the same count rule as untyped items.
    return count >= 2 && !isTypedLive(item);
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
    // These go before the separators do, because marks such as "FR:" and "H.265" contain
    // separators and would no longer match. "News-24 [x] HD" is cut to "NEWS-24" here and ends as
    // "NEWS 24".
    for (const QString &token : tokens)
        s.remove(token);
    s.remove(QStringLiteral("PLUS"));
    s.replace(separators, QStringLiteral(" "));
    s = s.trimmed();
    s.replace(spaces, QStringLiteral(" "));
    return s.trimmed();
}

BackupSource findBackupSource(const ContentItem &current, const ContentList &list, const ContentList &catalogue,
                              const QSet<QString> &tried)
{
    const QString key = cleanStreamName(current.name);
    const auto isCandidate = [&](const ContentItemPtr &candidate) {
        return candidate && !tried.contains(candidate->url) && candidate->id != current.id
            && cleanStreamName(candidate->name) == key;
    };
    // The playlist is searched first and gives its index, so the caller can move its place in the
    // list. A catalogue find has no such place and gives -1.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (isCandidate(list[i]))
            return {list[i], int(i)};
    for (const ContentItemPtr &candidate : catalogue)
        if (isCandidate(candidate))
            return {candidate, -1};
    return {};
}

} // namespace kelm
