#pragma once

// The speed test's one setting. Every read of it is here.

#include <QString>

namespace kelm {

class StateContainer;

namespace SpeedTestSettings {
// Host of the CDN speed-test endpoint ("name" or "name:port"); empty: no CDN target.

QString cdnHost(StateContainer &container);
} // namespace SpeedTestSettings

} // namespace kelm
