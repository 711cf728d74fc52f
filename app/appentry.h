#pragma once

#include <QtGlobal>

// The one entry of the application module. The UI engine (host/engine) creates the Qt
// application, sets the organisation and product names, then calls this with every argument
// but the program path, as UTF-8, in order. Returns the process exit code.
extern "C" Q_DECL_EXPORT int kelm_app_main(int argc, const char *const *argv);

// Name of the symbol the host resolves.
#define KELM_APP_ENTRY_SYMBOL "kelm_app_main"
