#pragma once

// The settings of the update check and the installer. Every read and write of them is here.

#include "core/result.h"

#include <QString>

#include <optional>

namespace kelm {

class StateContainer;

// Where the update check keeps its settings (update_host, update_publisher, last_update_info):
// the host of the update service, empty for no check; the publisher an installer must be
// signed by, empty for none trusted; the raw text of the last manifest the service sent.
namespace UpdateSettings {

Result<QString> serviceHost(StateContainer &container);
QString publisher(StateContainer &container);
// None when absent or not a text.
Result<std::optional<QString>> lastManifest(StateContainer &container);
// Not awaited.
void storeLastManifest(StateContainer &container, const QString &text);
} // namespace UpdateSettings

} // namespace kelm
