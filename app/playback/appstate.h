#pragma once

#include "core/settings/settings.h"

#include <QString>

#include <optional>

namespace kelm {

class StateContainer;

// The app's state container while its boxes are open, and the settings stored there. A pop-out
// window runs without them, and so do tests without a data folder: callers then keep defaults
// and store nothing.
StateContainer *openAppState();
std::optional<Settings> openAppSettings();

// The UI text of `key` in the current language (French without a state container).
QString currentUiText(const QString &key);

} // namespace kelm
