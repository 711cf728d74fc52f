/*
 * Keeps a requested tab inside the existing range and builds a guide address whose query survives
 * special characters in the credentials.
 */
#include "shell/settings/settingschoices.h"

#include "catalogue/xtream/xtreamaccount.h"

#include <QUrl>

#include <algorithm>

namespace kelm {

int clampSettingsTab(int initialTab)
{
    // With seven tabs, -3 gives 0 and 9 gives 6.
    return std::clamp(initialTab, 0, SettingsTabCount - 1);
}

QString xmltvUrlFor(const QString &server, const QString &username, const QString &password)
{
    return normaliseXtreamHost(server) + QStringLiteral("/xmltv.php?username=") + QString::fromLatin1(QUrl::toPercentEncoding(username))
           + QStringLiteral("&password=") + QString::fromLatin1(QUrl::toPercentEncoding(password));
}

} // namespace kelm
