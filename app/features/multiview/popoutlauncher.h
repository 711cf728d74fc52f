#pragma once

#include <QStringList>

#include <functional>

namespace kelm {

// Starts a pop-out process with these arguments; true once it has started. Tests put their
// own in place of the real one to see the arguments.
using PopoutLauncher = std::function<bool(const QStringList &arguments)>;

// The real one: this program's own executable, detached (it outlives the app and keeps no pipe
// to it), in the same working folder and environment, the arguments passed as they are, no shell.
bool startPopoutProcess(const QStringList &arguments);

} // namespace kelm
