#include "composition/startup/appstartup.h"

#include "composition/activation/homeactivation.h"
#include "composition/navigation/appnavigator.h"
#include "composition/startup/popoutrun.h"
#include "composition/tables/appfeaturetables.h"
#include "core/navigation/navigator.h"
#include "core/profiles/profileactivation.h"
#include "features/home/homestartup.h"
#include "features/update/updatechecknotifier.h"
#include "playback/engine/mediaengine.h"
#include "recording/recordinglifecycle.h"

namespace kelm {

namespace {

// What the composition installed; taking it down puts the core's stand-ins back.
struct Composition {
    std::shared_ptr<AppNavigator> navigator = std::make_shared<AppNavigator>(nullptr);
    StateContainer &container;

    explicit Composition(StateContainer &c) : container(c)
    {
        // Every start opens with the intro, which then gives way to the account choice.
        navigator->start(Routes::intro());
        AppNavigator::setInstance(navigator.get());
        installNavigator(navigator);
        installProfileActivation(homeActivation(container));
        // Beside each home screen's start-up, the update check (not forced).
        installHomeFirstFrameHook([](StateContainer &c) { checkForUpdate(c, false); });
        installFeatureTables(appFeatureTables());
        startRecordingHolders(container);
    }
    ~Composition()
    {
        finishRecordingWork(container);
        installFeatureTables({});
        installHomeFirstFrameHook(nullptr);
        installProfileActivation(nullptr);
        installNavigator(nullptr);
        AppNavigator::setInstance(nullptr);
    }
};

} // namespace

StartupHooks appStartupHooks()
{
    StartupHooks hooks;
    hooks.initMediaEngine = &initMediaEngine;
    hooks.runPopout = &runPopoutWindow;
    hooks.rootUrl = QUrl(QStringLiteral("qrc:/qt/qml/Kelm/App/AppRoot.qml"));
    hooks.alreadyRunningUrl = QUrl(QStringLiteral("qrc:/qt/qml/Kelm/App/AlreadyRunningWindow.qml"));
    hooks.compose = [](StateContainer &container) -> std::shared_ptr<void> {
        return std::make_shared<Composition>(container);
    };
    return hooks;
}

} // namespace kelm
