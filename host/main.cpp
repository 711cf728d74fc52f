// The Linux host: the same steps as the Windows host, through the same engine interface, with
// the engine's own event loop in place of a Windows message loop.

#include "common/engineproject.h"
#include "common/hostpaths.h"
#include "common/nativeplugins.h"
#include "engine/kelmengine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// KELM_HOST_TRACE=1 writes the host's steps to stderr: what a start-up problem needs first.
bool tracing()
{
    const char *value = std::getenv("KELM_HOST_TRACE");
    return value && *value && std::string(value) != "0";
}

void trace(const char *format, const char *text = "")
{
    if (tracing()) {
        std::fprintf(stderr, "kelm_pro: ");
        std::fprintf(stderr, format, text);
        std::fputc('\n', stderr);
    }
}

void onFirstFrame(void *startedAt)
{
    if (!tracing())
        return;
    const auto elapsed = std::chrono::steady_clock::now() - *static_cast<std::chrono::steady_clock::time_point *>(startedAt);
    const std::string ms = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    trace("first frame after %s ms", ms.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    auto startedAt = std::chrono::steady_clock::now();

    // The module gets the command line as typed, the toolkit's own options included and in
    // their places: read it here, before anything parses it.
    kelm::host::EngineProject project = kelm::host::makeEngineProject(kelm::host::executableFolder());
    project.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);

    const kelm::host::EngineProjectView projectView(project);
    KelmEngineController *controller = kelmEngineCreateController(1280, 720, projectView.get());
    if (!controller)
        return 1;
    KelmEngine *engine = kelmEngineControllerEngine(controller);
    if (!engine || !kelmEngineControllerView(controller)) {
        kelmEngineDestroyController(controller);
        return 1;
    }
    trace("engine ready");

    kelm::host::registerNativePlugins(engine, [](const kelm::host::NativePlugin &plugin) {
        trace("plugin %s", plugin.registrationName);
    });
    kelmEngineSetNextFrameCallback(engine, &onFirstFrame, &startedAt);
    kelmEngineControllerForceRedraw(controller);

    const int exitCode = kelmEngineRun(engine);
    kelmEngineDestroyController(controller);
    trace("exit %s", std::to_string(exitCode).c_str());
    return exitCode;
}
