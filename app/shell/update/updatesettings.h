#pragma once

// The settings of the update check and the installer. Every read and write of them is here.

#include "core/result.h"

#include <QString>

#include <optional>

namespace kelm {

class StateContainer;

namespace UpdateSettings {
// Host of the update service ("name" or "name:port"); empty: no update service, no check.
inline const QString serviceHostKey = QStringLiteral("update_host"); // text, ""
// The publisher an installer must be signed by; empty: no installer is trusted.
inline const QString publisherKey = QStringLiteral("update_publisher"); // text, ""
// The raw text of the last manifest the service sent.
inline const QString lastManifestKey = QStringLiteral("last_update_info"); // text, none

Result<QString> serviceHost(StateContainer &container);
QString publisher(StateContainer &container);
// None when absent or not a text.
Result<std::optional<QString>> lastManifest(StateContainer &container);
// Not awaited.
void storeLastManifest(StateContainer &container, const QString &text);
} // namespace UpdateSettings

} // namespace kelm
