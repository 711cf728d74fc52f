#include "core/startup/startup.h"

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/http/qmlnetworkfactory.h"
#include "core/images/imagecache.h"
#include "core/logging.h"
#include "core/records/recordadapters.h"
#include "core/startup/channelcachemigration.h"
#include "core/startup/datafolder.h"
#include "core/startup/popoutarguments.h"
#include "core/startup/quitsignals.h"
#include "core/state/statecontainer.h"
#include "core/theme/appfonts.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

namespace kelm {

namespace {

constexpr int imageCacheMaxImages = 500;
constexpr qint64 imageCacheMaxBytes = 419430400; // 400 MiB

const QUrl appRootUrl(QStringLiteral("qrc:/qt/qml/Kelm/Core/AppRoot.qml"));

// Opens the six boxes in order; the first failure leaves it and every later box closed.
bool openStartupBoxes(BoxStore &store)
{
    for (const QString &name : {BoxNames::channels, BoxNames::favorites, BoxNames::settings,
                                BoxNames::schedules, BoxNames::resume, BoxNames::profiles}) {
        Result<Box *> box = store.open(name);
        if (!box) {
            qCWarning(lcCore) << "📦 Ouverture impossible:" << name << box.errorMessage();
            return false;
        }
    }
    return true;
}

void onMainWindowReady(QQuickWindow *window)
{
    // Dark is the only scheme the window has; it then fills the screen and takes the keyboard.
    window->showFullScreen();
    window->requestActivate();
}

int runPopout(const QStringList &arguments, const StartupHooks &hooks)
{
    if (Result<void> engine = hooks.initMediaEngine ? hooks.initMediaEngine() : Result<void>(); !engine) {
        qCCritical(lcCore) << engine.errorMessage();
        return 1;
    }
    const std::optional<qsizetype> index = popoutIndex(arguments);
    Result<PopoutArguments> parsed = parsePopoutArguments(arguments, *index);
    if (!parsed) {
        qCCritical(lcCore) << "❌" << parsed.errorMessage();
        return 1;
    }
    return hooks.runPopout ? hooks.runPopout(*parsed) : 0;
}

} // namespace

int runApplication(const QStringList &arguments, const StartupHooks &hooks)
{
    ImageCache::instance().setLimits(imageCacheMaxImages, imageCacheMaxBytes);
    registerAppFonts();

    if (popoutIndex(arguments))
        return runPopout(arguments, hooks);

    if (hooks.initMediaEngine) {
        if (Result<void> engine = hooks.initMediaEngine(); !engine) {
            qCCritical(lcCore) << engine.errorMessage();
            return 1;
        }
    }

    BoxStore store;
    Result<QString> folder = ensureDataFolder();
    if (folder) {
        store.initialise(*folder);
        if (Result<void> adapters = registerRecordAdapters(store); !adapters)
            qCWarning(lcCore) << adapters.errorMessage();
        if (openStartupBoxes(store))
            migrateChannelCache(store, *folder);
    } else {
        qCWarning(lcCore) << folder.errorMessage();
    }

    StateContainer container;
    container.setBoxStore(&store);

    int exitCode = 0;
    {
        AppNetworkAccessManagerFactory networkFactory;
        QQmlApplicationEngine engine;
        engine.setNetworkAccessManagerFactory(&networkFactory);
        // The areas' QML modules are compiled into the module's resources.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.load(appRootUrl);
        auto *window = engine.rootObjects().isEmpty()
                           ? nullptr
                           : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window) {
            qCCritical(lcCore) << "❌ Impossible de charger la fenêtre principale";
            exitCode = 1;
        } else {
            QTimer::singleShot(0, window, [window] { onMainWindowReady(window); });
            quitEventLoopOnTerminationSignals();
            exitCode = QGuiApplication::exec();
        }
    }

    // Every way out of the event loop lands here: let queued box writes reach their files.
    store.waitForWrites();
    store.closeAll();
    return exitCode;
}

} // namespace kelm
