// The UI engine on Qt: the controller owns the application object, loads the application
// module and runs its entry; the module's first top-level Qt Quick window is the view.
//
// Built for the Linux host, whose loop is kelmEngineRun. Under the Windows host, which runs its
// own message loop around an engine view it adopts as a child, this engine would still have to
// start the module from that loop's first turn, embed the module's window in the host's window
// and keep the application alive until the module's entry has returned.

#define KELM_ENGINE_BUILDING
#include "engine/kelmengine.h"

#include "appentry.h"
#include "common/hostpaths.h"
#include "engine/monitordpi.h"
#include "hostinfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QtGui/private/qfontdatabase_p.h>

#include <cstdio>
#include <memory>
#include <vector>

#if defined(KELM_ENGINE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#if defined(Q_OS_UNIX)
#include <csignal>
#endif

namespace {

using ModuleEntry = decltype(&kelm_app_main);

QString fromNativePath(const KelmPathChar *path)
{
#if defined(_WIN32)
    return QString::fromWCharArray(path);
#else
    return QFile::decodeName(path);
#endif
}

// Termination requests (SIGTERM, SIGINT, SIGHUP) that arrive while the module starts wait
// until its event loop runs: the module ends cleanly from there (its boxes closed) instead of
// dying halfway through opening them.
class TerminationHold {
public:
    void hold()
    {
#if defined(Q_OS_UNIX)
        if (m_holding)
            return;
        sigset_t termination;
        sigemptyset(&termination);
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&termination, signal);
        m_holding = pthread_sigmask(SIG_BLOCK, &termination, &m_previous) == 0;
#endif
    }

    void release()
    {
#if defined(Q_OS_UNIX)
        if (m_holding)
            pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
        m_holding = false;
#endif
    }

private:
#if defined(Q_OS_UNIX)
    bool m_holding = false;
    sigset_t m_previous;
#endif
};

} // namespace

struct KelmEngineView {
    QPointer<QQuickWindow> window;
};

struct KelmPluginRegistrar {
    KelmEngine *engine = nullptr;
    QString name;
    bool active = false;
};

// Watches the application's events until the module shows its first top-level Qt Quick
// window, then follows that window's frames.
class ViewWatcher final : public QObject {
public:
    explicit ViewWatcher(KelmEngine *engine) : m_engine(engine) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    KelmEngine *m_engine;
};

struct KelmEngine {
    QLibrary module;
    ModuleEntry entry = nullptr;
    std::vector<QByteArray> arguments;
    KelmEngineView view;
    KelmFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
    std::vector<std::unique_ptr<KelmPluginRegistrar>> registrars;
    std::unique_ptr<ViewWatcher> watcher;
    TerminationHold *terminationHold = nullptr; // the controller's

    void adoptView(QQuickWindow *window)
    {
        view.window = window;
        // frameSwapped comes from the render thread; the callback runs on the UI thread.
        QObject::connect(window, &QQuickWindow::frameSwapped, watcher.get(),
                         [this] { frameDrawn(); }, Qt::QueuedConnection);
    }

    void frameDrawn()
    {
        KelmFrameCallback callback = frameCallback;
        void *userData = frameUserData;
        frameCallback = nullptr;
        frameUserData = nullptr;
        if (callback)
            callback(userData);
    }

    void publishPlugins()
    {
        QStringList names;
        for (const auto &registrar : registrars)
            if (registrar->active)
                names << registrar->name;
        qApp->setProperty("kelmHostPlugins", names);
    }
};

bool ViewWatcher::eventFilter(QObject *object, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Expose || type == QEvent::PlatformSurface) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (window && !window->parent() && !m_engine->view.window) {
            qApp->removeEventFilter(this);
            m_engine->adoptView(window);
        }
    }
    return false;
}

struct KelmEngineController {
    TerminationHold terminationHold;
    // QGuiApplication keeps references to argc and argv for its whole life.
    std::vector<QByteArray> applicationArguments;
    std::vector<char *> argv;
    int argc = 0;
    std::unique_ptr<QGuiApplication> ownedApplication;
    std::unique_ptr<KelmEngine> engine;
};

extern "C" {

KelmEngineController *kelmEngineCreateController(int width, int height, const KelmEngineProject *project)
{
    Q_UNUSED(width);
    Q_UNUSED(height); // the module sizes its own window
    if (!project || !project->modulePath || project->argumentCount < 0
        || (project->argumentCount > 0 && !project->arguments)) {
        std::fprintf(stderr, "kelm_pro: incomplete engine project\n");
        return nullptr;
    }

    auto controller = std::make_unique<KelmEngineController>();
    controller->terminationHold.hold();
    if (!QCoreApplication::instance()) {
        // The application sees the whole command line, so the toolkit's own options keep
        // working; the module gets the same list, unfiltered, through its entry.
        const kelm::host::NativeString program = kelm::host::executablePath();
#if defined(_WIN32)
        controller->applicationArguments.push_back(QString::fromStdWString(program).toLocal8Bit());
#else
        controller->applicationArguments.push_back(program.empty() ? QByteArray("kelm_pro") : QByteArray(program.c_str()));
#endif
        for (int i = 0; i < project->argumentCount; ++i)
            controller->applicationArguments.emplace_back(project->arguments[i]);
        for (QByteArray &argument : controller->applicationArguments)
            controller->argv.push_back(argument.data());
        controller->argv.push_back(nullptr);
        controller->argc = int(controller->applicationArguments.size());
        controller->ownedApplication = std::make_unique<QGuiApplication>(controller->argc, controller->argv.data());
        QCoreApplication::setOrganizationName(QStringLiteral(KELM_COMPANY_NAME));
        QCoreApplication::setApplicationName(QStringLiteral(KELM_PRODUCT_NAME));
    } else if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "kelm_pro: the engine needs a GUI application\n");
        return nullptr;
    }

    auto engine = std::make_unique<KelmEngine>();
    engine->module.setFileName(fromNativePath(project->modulePath));
    const QByteArray entryName = project->entryPoint && *project->entryPoint
                                     ? QByteArray(project->entryPoint)
                                     : QByteArray(KELM_APP_ENTRY_SYMBOL);
    engine->entry = reinterpret_cast<ModuleEntry>(engine->module.resolve(entryName.constData()));
    if (!engine->entry) {
        std::fprintf(stderr, "kelm_pro: cannot load the application module: %s\n",
                     qPrintable(engine->module.errorString()));
        controller->terminationHold.release();
        return nullptr;
    }
    for (int i = 0; i < project->argumentCount; ++i)
        engine->arguments.emplace_back(project->arguments[i] ? project->arguments[i] : "");
    engine->watcher = std::make_unique<ViewWatcher>(engine.get());
    engine->terminationHold = &controller->terminationHold;
    controller->engine = std::move(engine);
    return controller.release();
}

void kelmEngineDestroyController(KelmEngineController *controller)
{
    if (!controller)
        return;
    controller->terminationHold.release();
    delete controller;
}

KelmEngine *kelmEngineControllerEngine(KelmEngineController *controller)
{
    return controller ? controller->engine.get() : nullptr;
}

KelmEngineView *kelmEngineControllerView(KelmEngineController *controller)
{
    return controller && controller->engine ? &controller->engine->view : nullptr;
}

void *kelmEngineViewNativeWindow(KelmEngineView *view)
{
    if (!view || !view->window || !view->window->handle())
        return nullptr;
    return reinterpret_cast<void *>(view->window->winId());
}

int kelmEngineControllerHandleTopLevelMessage(KelmEngineController *, void *, unsigned int, uintptr_t,
                                              intptr_t, intptr_t *)
{
    // Qt's windows have window procedures of their own; nothing of the host's window is Qt's.
    return 0;
}

void kelmEngineControllerForceRedraw(KelmEngineController *controller)
{
    if (controller && controller->engine && controller->engine->view.window)
        controller->engine->view.window->update();
}

void kelmEngineReloadSystemFonts(KelmEngine *engine)
{
    if (!engine || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
#if defined(KELM_ENGINE_FONTCONFIG)
    // Fontconfig keeps its first look at the font folders; Qt's database refills from it.
    FcInitReinitialize();
#endif
    // Qt has no public call for this: its own font database is dropped and refilled on demand.
    QFontDatabasePrivate::instance()->invalidate();
}

void kelmEngineSetNextFrameCallback(KelmEngine *engine, KelmFrameCallback callback, void *userData)
{
    if (!engine)
        return;
    engine->frameCallback = callback;
    engine->frameUserData = callback ? userData : nullptr;
}

KelmPluginRegistrar *kelmEngineGetPluginRegistrar(KelmEngine *engine, const char *pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    const QString name = QString::fromUtf8(pluginName);
    for (const auto &registrar : engine->registrars)
        if (registrar->name == name)
            return registrar.get();
    engine->registrars.push_back(std::make_unique<KelmPluginRegistrar>());
    engine->registrars.back()->engine = engine;
    engine->registrars.back()->name = name;
    return engine->registrars.back().get();
}

void kelmPluginRegistrarActivate(KelmPluginRegistrar *registrar)
{
    if (!registrar || registrar->active)
        return;
    registrar->active = true;
    // Registrars keep the order in which the host asked for them.
    registrar->engine->publishPlugins();
}

unsigned int kelmEngineMonitorDpi(void *monitor)
{
    if (const unsigned int dpi = kelm::engine::systemMonitorDpi(monitor))
        return dpi;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return unsigned(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
    return 96;
}

void kelmEngineResyncOutputStreams(void)
{
    // Qt writes its messages through the C runtime's stderr at each message, so the host's
    // reopened streams are already the ones used.
}

int kelmEngineRun(KelmEngine *engine)
{
    if (!engine || !engine->entry)
        return 1;
    std::vector<const char *> argv;
    argv.reserve(engine->arguments.size());
    for (const QByteArray &argument : engine->arguments)
        argv.push_back(argument.constData());
    // The first turn of the module's event loop comes after its own handlers are in place.
    TerminationHold *hold = engine->terminationHold;
    QTimer::singleShot(0, engine->watcher.get(), [hold] { hold->release(); });
    const int exitCode = engine->entry(int(argv.size()), argv.data());
    hold->release();
    return exitCode;
}

} // extern "C"
