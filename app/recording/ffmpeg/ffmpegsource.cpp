/*
 * Turns one catalogue URL into the input argument and request options of an ffmpeg run, or into an
 * error. The trimmed text is screened first, then prepareStreamRequest splits it into a target and
 * its headers. A local target must be an absolute path and becomes a "file:" input; any other must
 * use a listed network protocol. Refusals show the URL in its log form.
 */
#include "recording/ffmpeg/ffmpegsource.h"

#include "playback/engine/engineoptions.h"
#include "playback/engine/streamrequest.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace kelm {

namespace {

// Protocols that read from the network. Anything else ffmpeg knows (concat, subfile, pipe,
// fd, data, cache...) could make it read local files or descriptors it was never meant to.
const QSet<QString> &networkProtocols()
{
    static const QSet<QString> protocols{
        QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("rtmp"),  QStringLiteral("rtmps"),
        QStringLiteral("rtmpt"), QStringLiteral("rtmpts"), QStringLiteral("rtmpe"), QStringLiteral("rtsp"),
        QStringLiteral("rtsps"), QStringLiteral("rtp"),   QStringLiteral("udp"),   QStringLiteral("srt"),
        QStringLiteral("tcp"),   QStringLiteral("mms"),   QStringLiteral("mmsh"),  QStringLiteral("mmst"),
    };
    return protocols;
}

// The protocol name ffmpeg would see before the first ':' (lower case), or empty.
QString protocolOf(const QString &url)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.,-]*):"));
    const QRegularExpressionMatch m = scheme.match(url);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

Error refused(const QString &shownUrl, const QString &why)
{
    return makeError(QStringLiteral("Adresse refusée (%1) : %2").arg(why, shownUrl));
}

} // namespace

Result<FfmpegSource> ffmpegSourceFor(const QString &url)
{
    const QString trimmed = url.trimmed();
    const QString shown = streamUrlForLog(trimmed);
    if (trimmed.isEmpty())
        return makeError(QStringLiteral("Adresse vide"));
    // Tested on the trimmed text, so a space before the dash does not hide it.
    if (trimmed.startsWith(u'-'))
        return refused(shown, QStringLiteral("elle serait lue comme une option de FFmpeg"));

    const StreamRequest request = prepareStreamRequest(trimmed, StreamHeaders{});
    FfmpegSource source;
    source.shownUrl = request.shownUrl;
    if (request.local) {
        // A relative path would depend on the working directory of the process.
        if (!QDir::isAbsolutePath(request.target))
            return refused(shown, QStringLiteral("chemin relatif"));
        source.input = QStringLiteral("file:") + request.target;
        return source;
    }

    const QString protocol = protocolOf(request.target);
    if (protocol.isEmpty())
        return refused(shown, QStringLiteral("ni adresse réseau ni fichier local"));
    // The name alone is not enough: "tcp:host" leaves ":host" after the protocol, not "://", and
    // is refused although tcp is listed.
    if (!networkProtocols().contains(protocol) || !request.target.mid(protocol.size()).startsWith(QLatin1String("://")))
        return refused(shown, QStringLiteral("protocole « %1 » non pris en charge").arg(protocol));

    source.input = request.target;
    source.http = protocol == QLatin1String("http") || protocol == QLatin1String("https");
    if (source.http) {
        // Only what the URL itself asked for: ffmpeg keeps its own User-Agent otherwise.
        if (request.userAgent != engineUserAgent())
            source.requestOptions << QStringLiteral("-user_agent") << request.userAgent;
        if (!request.referrer.isEmpty())
            source.requestOptions << QStringLiteral("-referer") << request.referrer;
        // ffmpeg takes these as one argument, each header closed by its own line end: X-A with
        // value 1 adds "X-A: 1" and CRLF.
        QString headers;
        for (const auto &[name, value] : request.extraHeaders)
            headers += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
        if (!headers.isEmpty())
            source.requestOptions << QStringLiteral("-headers") << headers;
    }
    return source;
}

} // namespace kelm
