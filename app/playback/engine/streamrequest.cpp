/*
 * Turns the address of a catalogue item into what the engine opens: a local path, or a remote URL
 * with its headers split off, plus a masked form for logs. Local addresses are recognised first
 * and leave prepareStreamRequest early, because a file name may contain the "|" that separates
 * headers in a remote address. The masking helper serves both single addresses and whole engine
 * messages.
 */
#include "playback/engine/streamrequest.h"

#include "core/http/httpclient.h"
#include "core/records/extramap.h"
#include "playback/engine/engineoptions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace kelm {

namespace {

bool startsWithFileScheme(const QString &url)
{
    return url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// A path, not a URL: "/x", "C:\x", "C:/x", "\\server\share".
bool looksLikeLocalPath(const QString &url)
{
    if (url.startsWith(u'/') || url.startsWith(QLatin1String("\\\\")))
        return true;
    // The size test comes first so that at(2) is in range: "C:" alone is no path, "C:/x" is.
    return url.size() > 2 && url.at(0).isLetter() && url.at(1) == u':'
           && (url.at(2) == u'\\' || url.at(2) == u'/');
}

QString decodeHeaderValue(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    // Plus signs become spaces before percent-decoding, so an encoded plus survives: "a+b%2Bc"
    // gives "a b+c".
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

bool isHeaderName(const QString &name)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$%&'*+.^_`|~-]+$"));
    // The pattern accepts "|", so it is excluded here: it is the separator of the header suffix.
    return token.match(name).hasMatch() && !name.contains(u'|');
}

bool defaultExists(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace

StreamHeaders streamHeadersOf(const ExtraMap &extra)
{
    return StreamHeaders{extra.text(u"http_user_agent"), extra.text(u"http_referrer")};
}

QString localPathOfFileUrl(const QString &url, const FileExists &exists)
{
    // An empty function means the real file system is asked.
    const FileExists check = exists ? exists : FileExists(&defaultExists);
    // "file:" then "//" and an optional host ("localhost" or empty), then the path.
    QString rest = url.mid(5);
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(u'/');
        const QString host = slash < 0 ? rest : rest.left(slash);
        if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            rest = slash < 0 ? QString() : rest.mid(slash);
        else
            rest = QStringLiteral("//") + rest; // a network share: //host/share/...
    }
    // "/C:/x" is a Windows drive path.
    auto dropDriveSlash = [](QString path) {
        if (path.size() > 2 && path.at(0) == u'/' && path.at(1).isLetter() && path.at(2) == u':')
            path.remove(0, 1);
        return path;
    };
    const QString raw = dropDriveSlash(rest);
    const QString decoded = dropDriveSlash(QString::fromUtf8(QByteArray::fromPercentEncoding(rest.toUtf8())));
    // When both readings agree the disk is not touched. Otherwise "/a%20b" is kept if a file of
    // that very name exists, and becomes "/a b" if not.
    if (raw == decoded || check(raw))
        return raw;
    return decoded;
}

StreamRequest prepareStreamRequest(const QString &url, const StreamHeaders &itemHeaders, bool localItem,
                                   const FileExists &exists)
{
    StreamRequest request;
    request.userAgent = itemHeaders.userAgent.isEmpty() ? engineUserAgent() : itemHeaders.userAgent;
    request.referrer = itemHeaders.referrer;

    QString address = url;
    if (startsWithFileScheme(url)) {
        // A local file: its name may hold "|", so nothing is split off.
        request.local = true;
        request.target = localPathOfFileUrl(url, exists);
        request.shownUrl = url;
        return request;
    }
    if (localItem || looksLikeLocalPath(url)) {
        request.local = true;
        request.target = url;
        request.shownUrl = url;
        return request;
    }

    const qsizetype bar = url.indexOf(u'|');
    if (bar >= 0) {
        address = url.left(bar);
        const QString suffix = url.mid(bar + 1);
        for (const QString &pair : suffix.split(u'&', Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(u'=');
            // Pairs without "=" or with nothing before it are skipped. Only the first "=" splits,
            // so a value may itself contain "=".
            if (eq <= 0)
                continue;
            const QString name = pair.left(eq).trimmed();
            const QString value = decodeHeaderValue(pair.mid(eq + 1));
            // A name that is no header name, or a value that would start another header line,
            // is dropped: a playlist entry must not shape the request beyond its headers.
            if (!isHeaderName(name) || value.contains(u'\r') || value.contains(u'\n'))
                continue;
            if (name.compare(QLatin1String("User-Agent"), Qt::CaseInsensitive) == 0)
                request.userAgent = value;
            else if (name.compare(QLatin1String("Referer"), Qt::CaseInsensitive) == 0
                     || name.compare(QLatin1String("Referrer"), Qt::CaseInsensitive) == 0)
                request.referrer = value;
            else
                request.extraHeaders.append({name, value});
        }
    }
    request.target = address.trimmed();
    // Made from the target, which has already lost its header suffix.
    request.shownUrl = streamUrlForLog(request.target);
    return request;
}

QString withReloadParameter(const QString &url, qint64 msSinceEpoch)
{
    const qsizetype bar = url.indexOf(u'|');
    const QString address = bar < 0 ? url : url.left(bar);
    const QString suffix = bar < 0 ? QString() : url.mid(bar);
    const QChar joiner = address.contains(u'?') ? u'&' : u'?';
    return address + joiner + QStringLiteral("reload=") + QString::number(msSinceEpoch) + suffix;
}

QString streamUrlForLog(const QString &url)
{
    QString address = url;
    // A file URL keeps its "|", which belongs to the file name there.
    if (!startsWithFileScheme(url)) {
        const qsizetype bar = address.indexOf(u'|');
        if (bar >= 0)
            address.truncate(bar);
    }
    return redactUrl(address);
}

QString redactEngineText(const QString &text)
{
    static const QRegularExpression urls(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"));
    QString out;
    qsizetype last = 0;
    // Text between two matches is copied unchanged; `last` marks the end of what has been copied,
    // so text without a URL comes back as it was.
    auto it = urls.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += streamUrlForLog(m.captured());
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

} // namespace kelm
