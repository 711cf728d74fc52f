#pragma once

#include <functional>

namespace kelm {

// Ends the app with `exitCode`: every way out of the app comes here. Normally that ends Qt's
// event loop; when a host pumps the platform's messages itself, no Qt loop runs to end and
// the handler below tells the host instead.
void exitApplication(int exitCode);

// Who hears of the app's end in place of Qt's event loop; an empty handler restores the loop.
void setApplicationExitHandler(std::function<void(int)> handler);

} // namespace kelm
