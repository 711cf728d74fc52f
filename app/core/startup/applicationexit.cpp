/*
 * Sends a request to end the app to the installed handler, or to Qt's event loop when the handler
 * is empty.
 */
#include "core/startup/applicationexit.h"

#include <QCoreApplication>

namespace kelm {

namespace {
std::function<void(int)> &exitHandler()
{
    // Built on first use, so it exists whenever either function below is called.
    static std::function<void(int)> handler;
    return handler;
}
} // namespace

void exitApplication(int exitCode)
{
    if (const std::function<void(int)> &handler = exitHandler())
        handler(exitCode);
    else
        QCoreApplication::exit(exitCode);
}

void setApplicationExitHandler(std::function<void(int)> handler)
{
    exitHandler() = std::move(handler);
}

} // namespace kelm
