#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kelm {

// "https://<host><pathAndQuery>" for a host setting ("name" or "name:port"). Nothing when the
// setting is empty or holds more than a host and a port (a scheme, a path, credentials), so a
// setting can never change what the fixed path or the scheme is.
std::optional<QUrl> httpsEndpoint(const QString &hostSetting, const QString &pathAndQuery);

} // namespace kelm
