#pragma once

#include "core/state/statecontainer.h"

#include <QColor>

namespace kelm {

inline constexpr QRgb defaultAccentArgb = 0xFF1E90FF;

// The stored accent colour (settings key accent_color, ARGB integer); the default blue when
// the key is absent, not an integer, or settingsBox is not open.
QColor readAccentColor(StateContainer &container);

// Stores the colour without waiting for the write, then publishes it.
void setAccentColor(StateContainer &container, const QColor &color);

using AccentColorNotifier = StateHolder<QColor>;
extern const Provider<AccentColorNotifier> accentColorProvider;

} // namespace kelm
