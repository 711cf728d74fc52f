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
#include "core/startup/singleinstance.h"
#include "core/startup/startupsplash.h"
#include "core/startup/startupstatus.h"
#include "core/state/statecontainer.h"
#include "core/theme/appfonts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QtGui/qpa/qplatformnativeinterface.h>

namespace kelm {

namespace {

constexpr int imageCacheMaxImages = 500;
constexpr qint64 imageCacheMaxBytes = 419430400; // 400 MiB

// X11 ignores a focus request older than the last focus change, and Qt dates its requests
// with the time of the last X event it saw: a request that comes through the local socket
// would carry a stale time. Take the server's time now.
void refreshX11Time(QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !native || !window->screen())
        return;
    const auto now = quint32(quintptr(native->nativeResourceForScreen("gettimestamp", window->screen())));
    using SetTime = void (*)(QScreen *, quint32);
    for (const QByteArray &name : {QByteArrayLiteral("setapptime"), QByteArrayLiteral("setappusertime")}) {
        // The platform hands its functions out under one generic type.
        auto set = reinterpret_cast<SetTime>(reinterpret_cast<void (*)()>(native->nativeResourceFunctionForScreen(name)));
        if (set && now)
            set(window->screen(), now);
    }
}

void bringToFront(QQuickWindow *window)
{
    refreshX11Time(window);
    // Without a window manager nobody honours the full-screen request: cover the screen anyway.
    if (QScreen *screen = window->screen(); screen && window->geometry() != screen->geometry())
        window->setGeometry(screen->geometry());
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates((window->windowStates() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    window->showFullScreen();
    window->raise();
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
    // A termination request closes the window as its close icon does.
    quitEventLoopOnTerminationSignals();
    return hooks.runPopout ? hooks.runPopout(*parsed) : 0;
}

// Another copy holds the data folder and does not answer: say so, then end.
int showAlreadyRunning(const QUrl &window)
{
    qCWarning(lcCore) << "⚠️ Une autre instance utilise le dossier de données et ne répond pas";
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(window);
    if (engine.rootObjects().isEmpty())
        return 1;
    QGuiApplication::exec();
    return 1;
}

} // namespace

void useToolkitLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

struct NormalStartup::Private {
    StartupHooks hooks;
    BoxStore store;
    QString folder;
    std::unique_ptr<StateContainer> container;
    std::shared_ptr<void> composition;
    std::unique_ptr<AppNetworkAccessManagerFactory> networkFactory;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

NormalStartup::NormalStartup(StartupHooks hooks) : d(std::make_unique<Private>())
{
    d->hooks = std::move(hooks);
    d->container = std::make_unique<StateContainer>();
    d->container->setBoxStore(&d->store);
}

NormalStartup::~NormalStartup()
{
    d->engine.reset();
    d->composition.reset();
    d->container.reset();
    // Every way out lands here: let queued box writes reach their files.
    d->store.waitForWrites();
    d->store.closeAll();
}

bool NormalStartup::openData()
{
    StartupStatus::instance().clear();
    Result<QString> folder = ensureDataFolder();
    if (!folder) {
        qCWarning(lcCore) << folder.errorMessage();
        StartupStatus::instance().setBoxFailure(dataFolderPath(), folder.errorMessage());
        return false;
    }
    d->folder = *folder;
    d->store.initialise(d->folder);
    if (Result<void> adapters = registerRecordAdapters(d->store); !adapters)
        qCWarning(lcCore) << adapters.errorMessage();

    // In order; the first failure leaves it and every later box closed.
    for (const QString &name : {BoxNames::channels, BoxNames::favorites, BoxNames::settings,
                                BoxNames::schedules, BoxNames::resume, BoxNames::profiles}) {
        Result<Box *> box = d->store.open(name);
        if (!box) {
            qCWarning(lcCore).noquote() << "📦 Ouverture impossible: " + name + " — " + box.errorMessage();
            StartupStatus::instance().setBoxFailure(name, box.errorMessage());
            return false;
        }
    }
    migrateChannelCache(d->store, d->folder);
    return true;
}

QQuickWindow *NormalStartup::startUi()
{
    if (d->hooks.compose)
        d->composition = d->hooks.compose(*d->container);

    d->networkFactory = std::make_unique<AppNetworkAccessManagerFactory>();
    d->engine = std::make_unique<QQmlApplicationEngine>();
    d->engine->setNetworkAccessManagerFactory(d->networkFactory.get());
    // The areas' QML modules are compiled into the module's resources.
    d->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    d->engine->load(d->hooks.rootUrl);
    if (d->engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(d->engine->rootObjects().constFirst());
}

BoxStore &NormalStartup::store()
{
    return d->store;
}

StateContainer &NormalStartup::container()
{
    return *d->container;
}

QQmlApplicationEngine *NormalStartup::engine()
{
    return d->engine.get();
}

struct ApplicationRun::Private {
    QStringList arguments;
    StartupHooks hooks;
    QElapsedTimer launched;
    // Destroyed in reverse: the first page, the UI and the boxes, then the claim on the folder.
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<NormalStartup> startup;
    std::unique_ptr<StartupSplash> splash;
};

ApplicationRun::ApplicationRun(QStringList arguments, StartupHooks hooks) : d(std::make_unique<Private>())
{
    d->arguments = std::move(arguments);
    d->hooks = std::move(hooks);
}

ApplicationRun::~ApplicationRun() = default;

std::optional<int> ApplicationRun::start()
{
    d->launched.start();
    useToolkitLocale();
    ImageCache::instance().setLimits(imageCacheMaxImages, imageCacheMaxBytes);
    registerAppFonts();

    if (popoutIndex(d->arguments))
        return runPopout(d->arguments, d->hooks);

    // From here on a termination request ends the start-up through its normal exit path.
    quitEventLoopOnTerminationSignals();

    // One running copy per data folder, settled before anything touches the folder.
    d->instance = std::make_unique<SingleInstance>(dataFolderPath());
    switch (d->instance->claim()) {
    case SingleInstance::Outcome::HandedOver:
        qCInfo(lcCore) << "🪟 KELM PRO est déjà ouvert: sa fenêtre revient au premier plan";
        return 0;
    case SingleInstance::Outcome::Unreachable:
        return showAlreadyRunning(d->hooks.alreadyRunningUrl);
    case SingleInstance::Outcome::Primary:
        break;
    }

    if (d->hooks.initMediaEngine) {
        if (Result<void> engine = d->hooks.initMediaEngine(); !engine) {
            qCCritical(lcCore) << engine.errorMessage();
            return 1;
        }
    }

    d->startup = std::make_unique<NormalStartup>(d->hooks);
    d->startup->openData();

    // The first page at once, painted in software, while the main window loads and sets up its
    // graphics; it gives way when the main window has drawn its first frame.
    d->splash = std::make_unique<StartupSplash>();
    d->splash->showAndWait();
    qCInfo(lcCore) << "🖼️ Première page affichée après" << d->launched.elapsed() << "ms";

    QQuickWindow *window = d->startup->startUi();
    if (!window) {
        qCCritical(lcCore) << "❌ Impossible de charger la fenêtre principale";
        return 1;
    }
    StartupSplash *splash = d->splash.get();
    const auto closeSplash = [splash] { splash->close(); };
    QObject::connect(window, &QQuickWindow::frameSwapped, splash, closeSplash, Qt::SingleShotConnection);
    // A main window that never draws must not stay hidden behind the page.
    QTimer::singleShot(10000, splash, closeSplash);
    QObject::connect(d->instance.get(), &SingleInstance::showRequested, window, [window] { bringToFront(window); });
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [elapsed = d->launched] { qCInfo(lcCore) << "🖼️ Première image après" << elapsed.elapsed() << "ms"; },
        Qt::SingleShotConnection);
    // The first page is laid out already: the window shows it from its very first frame.
    bringToFront(window);
    if (terminationRequested())
        return 0;
    return std::nullopt;
}

int ApplicationRun::finish(int loopExitCode)
{
    d->splash.reset();
    d->startup.reset();
    d->instance.reset();
    return loopExitCode;
}

int runApplication(const QStringList &arguments, const StartupHooks &hooks)
{
    ApplicationRun run(arguments, hooks);
    if (const std::optional<int> ended = run.start())
        return run.finish(*ended);
    return run.finish(QGuiApplication::exec());
}

} // namespace kelm
