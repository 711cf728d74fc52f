/*
 * Builds the addresses for API calls, streams, replays and the programme guide, and recovers the
 * server's own stream id from an item. Each address is put together by join() from the account's
 * host, fixed text and values; streamPath() supplies the shared front part of the playback
 * addresses, and xtreamApiUrl() that of the calls that add an id. The host goes in verbatim, so
 * one ending in "/" would give a double slash, while user, password and ids pass through
 * encodeXtreamComponent().
 */
#include "catalogue/xtream/xtreamurls.h"

#include "core/records/contentitem.h"

#include <algorithm>

namespace kelm {

namespace {

bool needsEncoding(uchar c)
{
    // Non-ASCII bytes, spaces and control characters, and the delimiters that would
    // end or split a path segment or a query value.
    if (c <= 0x20 || c >= 0x7F)
        return true;
    // Because "%" is listed, text that is already encoded gets encoded again: "%20" becomes
    // "%2520". Callers therefore pass raw values.
    switch (c) {
    case '%': case '&': case '#': case '?': case '/': case '+':
        return true;
    default:
        return false;
    }
}

QString withExtension(const QString &extension)
{
    // Only an empty extension falls back here; an odd one is kept in encoded form, so "m k" gives
    // "m%20k", where xtreamEpisodeUrl() would give "mp4".
    return extension.isEmpty() ? QStringLiteral("mp4") : encodeXtreamComponent(extension);
}

// Adds up the lengths first so that the result is allocated once. The parts are views, so their
// strings must outlive the call; temporaries made in the caller's argument list do.
QString join(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (QStringView p : parts)
        size += p.size();
    QString out;
    out.reserve(size);
    for (QStringView p : parts)
        out.append(p);
    return out;
}

bool isPlainExtension(const QString &extension)
{
    if (extension.isEmpty())
        return false;
    for (QChar c : extension) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

QString streamPath(const XtreamAccount &account, QStringView kind)
{
    return join({account.host, u"/", kind, u"/", encodeXtreamComponent(account.user), u"/",
                 encodeXtreamComponent(account.pass), u"/"});
}

} // namespace

QString encodeXtreamComponent(const QString &value)
{
    bool plain = true;
    for (QChar ch : value) {
        // The range test has to come first: the cast to uchar drops the high byte, so U+0141 would
        // turn into 0x41, "A", and pass as plain.
        if (ch.unicode() >= 0x80 || needsEncoding(uchar(ch.unicode()))) {
            plain = false;
            break;
        }
    }
    if (plain)
        return value;

    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QString out;
    // Room for the worst case, in which each byte becomes three characters.
    out.reserve(utf8.size() * 3);
    for (char raw : utf8) {
        const uchar c = uchar(raw);
        // Encoding works on UTF-8 bytes, not characters: "é" is C3 A9 and comes out as "%C3%A9",
        // the high four bits giving the first digit and the low four the second.
        if (needsEncoding(c)) {
            out += u'%';
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        } else {
            out += QLatin1Char(char(c));
        }
    }
    return out;
}

QString xtreamAccountInfoUrl(const XtreamAccount &account)
{
    return join({account.host, u"/player_api.php?username=", encodeXtreamComponent(account.user),
                 u"&password=", encodeXtreamComponent(account.pass)});
}

QString xtreamApiUrl(const XtreamAccount &account, const QString &action)
{
    return join({account.host, u"/player_api.php?username=", encodeXtreamComponent(account.user),
                 u"&password=", encodeXtreamComponent(account.pass), u"&action=",
                 encodeXtreamComponent(action)});
}

QString xtreamSeriesInfoUrl(const XtreamAccount &account, const QString &seriesId)
{
    return join({xtreamApiUrl(account, QStringLiteral("get_series_info")), u"&series_id=",
                 encodeXtreamComponent(seriesId)});
}

QString xtreamEpgTableUrl(const XtreamAccount &account, const QString &streamId)
{
    return join({xtreamApiUrl(account, QStringLiteral("get_simple_data_table")), u"&stream_id=",
                 encodeXtreamComponent(streamId)});
}

QString xtreamLiveUrl(const XtreamAccount &account, const QString &streamId)
{
    return join({streamPath(account, u"live"), encodeXtreamComponent(streamId), u".ts"});
}

QString xtreamMovieUrl(const XtreamAccount &account, const QString &streamId,
                       const QString &containerExtension)
{
    return join({streamPath(account, u"movie"), encodeXtreamComponent(streamId), u".",
                 withExtension(containerExtension)});
}

QString xtreamEpisodeUrl(const XtreamAccount &account, const QString &episodeId,
                         const QString &containerExtension)
{
    // Needs no encoding, since an extension that passes the check consists of letters and digits
    // alone.
    return join({streamPath(account, u"series"), encodeXtreamComponent(episodeId), u".",
                 isPlainExtension(containerExtension) ? containerExtension : QStringLiteral("mp4")});
}

QString xtreamXmltvUrl(const XtreamAccount &account)
{
    return join({account.host, u"/xmltv.php?username=", encodeXtreamComponent(account.user),
                 u"&password=", encodeXtreamComponent(account.pass)});
}

QString timeshiftExtension(const QString &format)
{
    // The explicit empty test is needed because all_of is true for an empty range, which would
    // leave the address ending in a bare dot.
    const bool plain = !format.isEmpty() && std::all_of(format.begin(), format.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
    return plain ? format : QStringLiteral("ts");
}

QString xtreamTimeshiftUrl(const XtreamAccount &account, const QDateTime &start,
                           const QDateTime &end, const QString &streamId,
                           const QString &extension)
{
    // Taken from the epoch times, so the two ends may be in different zones and a clock change
    // between them does not distort the length. 5,430,000 ms is 90.5 minutes and gives 90.
    const qint64 minutes = (end.toMSecsSinceEpoch() - start.toMSecsSinceEpoch()) / 60000;
    return join({streamPath(account, u"timeshift"), QString::number(minutes), u"/",
                 start.toString(QStringLiteral("yyyy-MM-dd:HH-mm")), u"/",
                 encodeXtreamComponent(streamId), u".", timeshiftExtension(extension)});
}

QString xtreamServerStreamId(const ContentItem &item)
{
    // An original_id that is null, or neither text nor an integer, falls through to the id below.
    if (const BoxValue *original = item.extra.find(u"original_id"); original && !original->isNull()) {
        if (original->isText())
            return original->toText();
        if (original->isInt())
            return QString::number(original->toInt());
    }
    // Cuts at the last underscore, so a prefix may contain some itself: "a_b_123" gives "123". An
    // id that ends in "_" gives an empty string.
    const qsizetype cut = item.id.lastIndexOf(u'_');
    return cut < 0 ? item.id : item.id.mid(cut + 1);
}

} // namespace kelm
