#pragma once

#include <QtGlobal>

// The one entry of the application module. The UI engine (host/engine) creates the Qt
// application, sets the organisation and product names, then calls this with every argument
// but the program path, as UTF-8, in order. Returns the process exit code.
extern "C" Q_DECL_EXPORT int kelm_app_main(int argc, const char *const *argv);

// Name of the symbol the host resolves.
#define KELM_APP_ENTRY_SYMBOL "kelm_app_main"

// The same run for an engine whose host pumps the platform's messages itself, so no Qt event
// loop runs inside the module: kelm_app_start builds the app and shows its window, then
// returns. It returns 1 while the app runs; its end comes later, on the UI thread, through
// `ended` with the exit code. It returns 0 when the run ended already, with the exit code in
// *exitCode. kelm_app_finish tears the app down after either (or when the host ended first)
// and returns the process exit code.
using KelmAppEnded = void (*)(int exitCode, void *userData);
extern "C" Q_DECL_EXPORT int kelm_app_start(int argc, const char *const *argv, KelmAppEnded ended, void *userData,
                                            int *exitCode);
extern "C" Q_DECL_EXPORT int kelm_app_finish(int exitCode);

#define KELM_APP_START_SYMBOL "kelm_app_start"
#define KELM_APP_FINISH_SYMBOL "kelm_app_finish"
