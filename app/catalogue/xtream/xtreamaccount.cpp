#include "catalogue/xtream/xtreamaccount.h"

#include "core/records/contentitem.h"
#include "core/settings/settingskeys.h"

namespace kelm {

QString normaliseXtreamHost(const QString &host)
{
    QString out = host;
    if (out.endsWith(u'/'))
        out.chop(1);
    // A bare "starts with http" test would leave hosts such as "httpstream.tv:8080"
    // without a scheme; only a real scheme prefix counts.
    if (!out.startsWith(u"http://", Qt::CaseInsensitive)
        && !out.startsWith(u"https://", Qt::CaseInsensitive))
        out.prepend(u"http://");
    return out;
}

XtreamAccount makeXtreamAccount(const QString &host, const QString &user, const QString &pass)
{
    return XtreamAccount{normaliseXtreamHost(host), user, pass};
}

Result<std::optional<XtreamAccount>> legacyXtreamAccount(const Box &settings)
{
    const std::optional<QString> host = Settings::optionalText(settings, SettingsKeys::xtreamHost);
    if (!host || host->isEmpty())
        return std::optional<XtreamAccount>();
    const std::optional<QString> user = Settings::optionalText(settings, SettingsKeys::xtreamUser);
    const std::optional<QString> pass = Settings::optionalText(settings, SettingsKeys::xtreamPass);
    if (!user || !pass)
        return makeError(QStringLiteral("Compte Xtream incomplet : %1 absent")
                             .arg(!user ? SettingsKeys::xtreamUser : SettingsKeys::xtreamPass));
    return std::optional<XtreamAccount>(makeXtreamAccount(*host, *user, *pass));
}

std::optional<XtreamAccount> itemXtreamAccount(const ContentItem &item)
{
    const QString host = item.extra.text(u"account_host");
    if (host.isEmpty())
        return std::nullopt;
    return XtreamAccount{host, item.extra.text(u"account_user"), item.extra.text(u"account_pass")};
}

} // namespace kelm
