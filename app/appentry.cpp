/*
 * Runs the application for a host, either as one call that returns the exit code or split into a
 * start and a finish. Both ways pass the same arguments and startup hooks; the split way keeps its
 * run in one static slot, which start fills and finish empties.
 */
#include "appentry.h"

#include "composition/startup/appstartup.h"
#include "core/startup/applicationexit.h"

#include <QStringList>

// The areas' QML plugins are imported in a file the build writes (kelm_link_qml_areas).

#include <memory>

namespace {

QStringList entryArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return arguments;
}

// The run between kelm_app_start and kelm_app_finish.
std::unique_ptr<kelm::ApplicationRun> &hostedRun()
{
    static std::unique_ptr<kelm::ApplicationRun> run;
    return run;
}

} // namespace

int kelm_app_main(int argc, const char *const *argv)
{
    return kelm::runApplication(entryArguments(argc, argv), kelm::appStartupHooks());
}

int kelm_app_start(int argc, const char *const *argv, KelmAppEnded ended, void *userData, int *exitCode)
{
    if (!ended || !exitCode)
        return 0;
    if (hostedRun()) { // one run per process
        *exitCode = 1;
        return 0;
    }
    // Set before the run is built, so an exit asked for while it starts already finds the handler.
    kelm::setApplicationExitHandler([ended, userData](int code) { ended(code, userData); });
    hostedRun() = std::make_unique<kelm::ApplicationRun>(entryArguments(argc, argv), kelm::appStartupHooks());
    if (const std::optional<int> code = hostedRun()->start()) {
        *exitCode = *code;
        // The ended run stays in the slot, so kelm_app_finish still has to be called to tear it
        // down.
        return 0;
    }
    return 1;
}

int kelm_app_finish(int exitCode)
{
    if (!hostedRun())
        return exitCode;
    const int code = hostedRun()->finish(exitCode);
    hostedRun().reset();
    kelm::setApplicationExitHandler({});
    return code;
}
