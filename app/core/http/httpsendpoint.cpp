/*
 * Screens a host setting's characters, then parses the joined URL and compares it with the same
 * path on a dummy host.
 */
#include "core/http/httpsendpoint.h"

namespace kelm {

std::optional<QUrl> httpsEndpoint(const QString &hostSetting, const QString &pathAndQuery)
{
    const QString host = hostSetting.trimmed();
    if (host.isEmpty())
        return std::nullopt;
    // Each would end or shift the host: "name/x" would put "/x" before the fixed path.
    for (const QChar c : host)
        if (c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('?')
            || c == QLatin1Char('#') || c == QLatin1Char('\\') || c.isSpace())
            return std::nullopt;
    const QUrl url(QStringLiteral("https://") + host + pathAndQuery, QUrl::StrictMode);
    const QUrl expected(QStringLiteral("https://x") + pathAndQuery);
    // ":443" stops here too, having no host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.path() != expected.path()
        || url.query() != expected.query())
        return std::nullopt;
    return url;
}

} // namespace kelm
