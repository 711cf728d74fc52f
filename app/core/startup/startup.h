#pragma once

#include "core/result.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QQmlApplicationEngine;
class QQuickWindow;

namespace kelm {

struct PopoutArguments;
class BoxStore;
class StateContainer;

// What the start-up needs from the other areas; the composition layer fills it in.
struct StartupHooks {
    // Prepares the media engine once per process; an error stops the start-up.
    std::function<Result<void>()> initMediaEngine;
    // Runs the pop-out player as the whole UI of this process; returns the exit code.
    std::function<int(const PopoutArguments &)> runPopout;
    // The main window's QML file.
    QUrl rootUrl;
    // The window of a second start whose running copy holds the data folder but does not answer.
    QUrl alreadyRunningUrl;
    // Installs what screens reach through the core's interfaces (the navigator, account
    // activation) once the boxes are open; what it returns lives until the UI is gone.
    std::function<std::shared_ptr<void>(StateContainer &)> compose;
};

// The only toolkit locale the app has is en_US, whatever the system's; the UI language is a
// setting of its own and does not change it.
void useToolkitLocale();

// The normal start-up up to the event loop, step by step: the data folder and its boxes, then
// the state container, the composition and the main window. The module's main runs it; tests
// run it in-process on a temporary data folder.
class NormalStartup {
public:
    explicit NormalStartup(StartupHooks hooks);
    ~NormalStartup(); // the window and the composition go first, then queued box writes land
    NormalStartup(const NormalStartup &) = delete;
    NormalStartup &operator=(const NormalStartup &) = delete;

    // Creates the data folder, registers the record adapters, opens the six boxes in order and
    // migrates an outdated channel cache. A box that fails leaves it and every later box
    // closed; the failure is kept in StartupStatus for the screen. False when one failed.
    bool openData();
    // Installs the composition and creates the main window (still hidden).
    QQuickWindow *startUi();

    BoxStore &store();
    StateContainer &container();
    QQmlApplicationEngine *engine();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The module's run split at its event loop, for an engine whose host pumps the platform's
// messages itself: start() builds the app and shows its window, the host's loop then drives
// Qt's events, and finish() tears the app down once it ended.
class ApplicationRun {
public:
    ApplicationRun(QStringList arguments, StartupHooks hooks);
    ~ApplicationRun(); // the same order as NormalStartup's, then the single-instance claim
    ApplicationRun(const ApplicationRun &) = delete;
    ApplicationRun &operator=(const ApplicationRun &) = delete;

    // Everything before the event loop. Empty when the app runs and its loop should follow;
    // otherwise the exit code of a run that ended already (handed over to the running copy,
    // a pop-out that ran its own loop, a failure).
    std::optional<int> start();
    // After the loop ended with `loopExitCode`; returns the process exit code.
    int finish(int loopExitCode);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The module's main: the run above with Qt's own event loop between start and finish.
// Returns the process exit code.
int runApplication(const QStringList &arguments, const StartupHooks &hooks);

} // namespace kelm
