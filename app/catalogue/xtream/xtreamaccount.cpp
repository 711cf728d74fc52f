/*
 * Decides which Xtream account a request uses. An item's own extras come first, and the settings
 * are read only when the item names no host. A host from the settings is put in normal form here;
 * one from the extras is taken as it stands.
 */
#include "catalogue/xtream/xtreamaccount.h"

#include "core/records/contentitem.h"
#include "core/settings/settings.h"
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

Result<std::optional<XtreamAccount>> legacyXtreamAccount(const Settings &settings)
{
    Result<std::optional<QString>> host = settings.read(SettingsKeys::xtreamHost);
    // A failed read is passed on as an error, unlike a missing host, which means no account.
    if (!host)
        return host.error();
    if (!*host || (*host)->isEmpty())
        return std::optional<XtreamAccount>();
    Result<std::optional<QString>> user = settings.read(SettingsKeys::xtreamUser);
    if (!user)
        return user.error();
    Result<std::optional<QString>> pass = settings.read(SettingsKeys::xtreamPass);
    if (!pass)
        return pass.error();
    // Only absent values are refused; an empty user name or password is accepted. With both
    // absent, the message names the user.
    if (!*user || !*pass)
        return makeError(QStringLiteral("Compte Xtream incomplet : %1 absent")
                             .arg(!*user ? SettingsKeys::xtreamUser.name : SettingsKeys::xtreamPass.name));
    return std::optional<XtreamAccount>(makeXtreamAccount(**host, **user, **pass));
}

std::optional<XtreamAccount> itemXtreamAccount(const ContentItem &item)
{
    const QString host = item.extra.text(u"account_host");
    if (host.isEmpty())
        return std::nullopt;
    return XtreamAccount{host, item.extra.text(u"account_user"), item.extra.text(u"account_pass")};
}

Result<std::optional<XtreamAccount>> xtreamAccountForItem(const ContentItem &item, const Settings &settings)
{
    if (std::optional<XtreamAccount> own = itemXtreamAccount(item))
        return own;
    return legacyXtreamAccount(settings);
}

} // namespace kelm
