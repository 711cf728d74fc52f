/*
 * The UI engine as the host programs see it: a small C interface, so a host needs nothing of
 * the toolkit behind it. Two implementations exist: the Qt one, which loads the application
 * module and runs its entry, and a stub that host tests link instead.
 *
 * Everything here is called on the host's one UI thread.
 */
#ifndef KELM_ENGINE_H
#define KELM_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(KELM_ENGINE_BUILDING)
#    define KELM_ENGINE_API __declspec(dllexport)
#  else
#    define KELM_ENGINE_API __declspec(dllimport)
#  endif
/* Paths are UTF-16 on Windows and bytes of the file system's encoding elsewhere. */
typedef wchar_t KelmPathChar;
#else
#  define KELM_ENGINE_API __attribute__((visibility("default")))
typedef char KelmPathChar;
#endif

/* The folder inside the host's data folder that holds the engine's assets. */
#define KELM_ENGINE_ASSET_FOLDER "assets"

#ifdef __cplusplus
extern "C" {
#endif

/* What the engine is told at start. The engine copies whatever it keeps. */
typedef struct KelmEngineProject {
    const KelmPathChar *assetsPath;   /* may be NULL when the engine needs no asset bundle */
    const KelmPathChar *icuDataPath;  /* may be NULL when the engine uses the system's ICU */
    const KelmPathChar *modulePath;   /* the application module */
    const char *entryPoint;           /* NULL or "" for the module's default entry */
    int argumentCount;
    const char *const *arguments;     /* UTF-8, in order, without the program path */
    int preferences[2];               /* engine-specific; 0 keeps the engine's defaults (the Qt
                                         engine has none) */
} KelmEngineProject;

typedef struct KelmEngineController KelmEngineController;
typedef struct KelmEngine KelmEngine;
typedef struct KelmEngineView KelmEngineView;
typedef struct KelmPluginRegistrar KelmPluginRegistrar;

typedef void (*KelmFrameCallback)(void *userData);

/* A native plugin's registration entry. */
typedef void (*KelmPluginRegistration)(KelmPluginRegistrar *registrar);

/* Creates the engine for the project with a view of width x height pixels. NULL on failure
 * (the reason goes to the standard error stream). */
KELM_ENGINE_API KelmEngineController *kelmEngineCreateController(int width, int height,
                                                                 const KelmEngineProject *project);
KELM_ENGINE_API void kelmEngineDestroyController(KelmEngineController *controller);

KELM_ENGINE_API KelmEngine *kelmEngineControllerEngine(KelmEngineController *controller);
KELM_ENGINE_API KelmEngineView *kelmEngineControllerView(KelmEngineController *controller);

/* The view's native window (a HWND on Windows); NULL while the view has none yet. A host that
 * asks for it before running any loop gets the module started at that point (the Qt engine
 * does so): the module builds its window, which the host may then adopt as a child, and the
 * host's own message loop drives the engine from there. */
KELM_ENGINE_API void *kelmEngineViewNativeWindow(KelmEngineView *view);

/* Offers a message of the host's top-level window to the engine before the host handles it.
 * Returns non-zero when the engine handled it; *result is then what the window procedure
 * returns. */
KELM_ENGINE_API int kelmEngineControllerHandleTopLevelMessage(KelmEngineController *controller,
                                                              void *window, unsigned int message,
                                                              uintptr_t wparam, intptr_t lparam,
                                                              intptr_t *result);

/* Asks for one more frame even when nothing changed. */
KELM_ENGINE_API void kelmEngineControllerForceRedraw(KelmEngineController *controller);

/* The set of system fonts changed. */
KELM_ENGINE_API void kelmEngineReloadSystemFonts(KelmEngine *engine);

/* Calls callback once, on the UI thread, after the next frame has been drawn. A later call
 * replaces a callback that has not run yet; NULL removes it. */
KELM_ENGINE_API void kelmEngineSetNextFrameCallback(KelmEngine *engine, KelmFrameCallback callback,
                                                    void *userData);

/* The registrar through which the plugin named pluginName joins the engine. Owned by the
 * engine. */
KELM_ENGINE_API KelmPluginRegistrar *kelmEngineGetPluginRegistrar(KelmEngine *engine,
                                                                  const char *pluginName);

/* Called by a plugin's registration entry once the plugin is ready. */
KELM_ENGINE_API void kelmPluginRegistrarActivate(KelmPluginRegistrar *registrar);

/* The DPI of a monitor (an HMONITOR on Windows); 96 when unknown. Usable before any
 * controller exists. */
KELM_ENGINE_API unsigned int kelmEngineMonitorDpi(void *monitor);

/* The host reopened its standard output and error streams; the engine follows. */
KELM_ENGINE_API void kelmEngineResyncOutputStreams(void);

/* For a host that pumps the platform's messages itself instead of calling kelmEngineRun:
 * non-zero once the module's run has ended (its last window closed or it quit), with its exit
 * code in *exitCode. On Windows the engine also posts WM_QUIT with that code to the thread's
 * queue, which ends the host's GetMessage loop. */
KELM_ENGINE_API int kelmEngineHasEnded(KelmEngine *engine, int *exitCode);

/* For hosts that own no message loop of their own: runs the module's entry on the calling
 * thread (the engine's event loop runs inside it) and returns the process exit code.
 * On POSIX systems, termination signals (SIGTERM, SIGINT, SIGHUP) are held from the
 * controller's creation until that loop first runs, so a module that handles them in its loop
 * also gets those sent while it starts. */
KELM_ENGINE_API int kelmEngineRun(KelmEngine *engine);

#ifdef __cplusplus
}
#endif

#endif /* KELM_ENGINE_H */
