// The UI engine on Qt: the controller owns the application object, loads the application
// module and runs it; the module's first top-level Qt Quick window is the view.
//
// Two hosts, two call orders. The Linux host calls kelmEngineRun, which runs the module's entry
// with Qt's event loop inside. The Windows host never does: it asks for the view's native
// window right after registering the plugins, adopts it as a child and pumps the thread's
// messages itself, which drives Qt (its event dispatcher lives on that message queue). For
// that host the module starts when the view is asked for, through its split entry (start, then
// finish once it ended), and its end is handed to the host's loop instead of Qt's.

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

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#if defined(KELM_ENGINE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#if defined(Q_OS_UNIX)
#include <csignal>
#endif

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

using ModuleEntry = decltype(&kelm_app_main);
using ModuleStart = decltype(&kelm_app_start);
using ModuleFinish = decltype(&kelm_app_finish);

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

// Ends the loop of a host that pumps the platform's messages itself.
void endHostLoop(int exitCode)
{
#if defined(_WIN32)
    PostQuitMessage(exitCode);
#else
    Q_UNUSED(exitCode); // such a host asks kelmEngineHasEnded
#endif
}

// Qt's own rule for the end of an application, which only its event loop applies: the last
// visible top-level window has closed.
bool anyTopLevelWindowVisible()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWindow *window) {
        return window->isVisible() && !window->transientParent()
               && (window->type() == Qt::Window || window->type() == Qt::Dialog);
    });
}

} // namespace

struct KelmEngineView {
    KelmEngine *engine = nullptr;
    QPointer<QQuickWindow> window;
};

struct KelmPluginRegistrar {
    KelmEngine *engine = nullptr;
    QString name;
    bool active = false;
};

// Watches the application's events: the module's first top-level Qt Quick window shown becomes
// the view, whose frames it then follows, and top-level windows hidden may end the run.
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
    // The split entry; a module without it serves only hosts that call kelmEngineRun.
    ModuleStart start = nullptr;
    ModuleFinish finish = nullptr;
    bool started = false;  // through the split entry
    bool finished = false;
    bool inModuleStart = false;
    bool ended = false;    // the module's run ended, with exitCode
    int exitCode = 0;
    bool inQtLoop = false; // kelmEngineRun runs Qt's event loop (or the entry that runs it)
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

    // Without Qt's loop, nothing applies its rule that the last window closed ends the run.
    void checkLastWindowClosed()
    {
        if (started && !inModuleStart && !inQtLoop && QGuiApplication::quitOnLastWindowClosed()
            && !anyTopLevelWindowVisible())
            moduleEnded(0);
    }

    // Starts the module without handing it a loop. Its run may have ended already, as that of
    // a copy that handed over to the running one does.
    void startModule()
    {
        if (started || !start)
            return;
        started = true;
        const std::vector<const char *> argv = argumentPointers();
        // Termination requests wait for the host loop's first turn, as they wait for Qt's.
        TerminationHold *hold = terminationHold;
        QTimer::singleShot(0, watcher.get(), [hold] { hold->release(); });
        int code = 0;
        const auto onEnded = [](int endCode, void *self) { static_cast<KelmEngine *>(self)->moduleEnded(endCode); };
        inModuleStart = true; // a run that ends inside its start (its own loop) says how itself
        const bool running = start(int(argv.size()), argv.data(), onEnded, this, &code);
        inModuleStart = false;
        if (!running)
            moduleEnded(code);
    }

    void moduleEnded(int code)
    {
        // Finishing hides the windows: that is no end of its own.
        if (ended || finished)
            return;
        ended = true;
        exitCode = code;
        if (inQtLoop)
            QCoreApplication::exit(code);
        else
            endHostLoop(code);
    }

    int finishModule()
    {
        if (!started || finished)
            return exitCode;
        finished = true;
        exitCode = finish(exitCode);
        return exitCode;
    }

    std::vector<const char *> argumentPointers() const
    {
        std::vector<const char *> argv;
        argv.reserve(arguments.size());
        for (const QByteArray &argument : arguments)
            argv.push_back(argument.constData());
        return argv;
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
        if (window && !window->parent() && !m_engine->view.window)
            m_engine->adoptView(window);
    } else if (type == QEvent::Hide && object->isWindowType() && !object->parent()) {
        // Once the hide is through, as Qt's loop would check it.
        QTimer::singleShot(0, this, [engine = m_engine] { engine->checkLastWindowClosed(); });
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
    // A module named its own entry has no split one we know of.
    if (entryName == KELM_APP_ENTRY_SYMBOL) {
        engine->start = reinterpret_cast<ModuleStart>(engine->module.resolve(KELM_APP_START_SYMBOL));
        engine->finish = reinterpret_cast<ModuleFinish>(engine->module.resolve(KELM_APP_FINISH_SYMBOL));
        if (!engine->finish)
            engine->start = nullptr;
    }
    engine->view.engine = engine.get();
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
    // A host that ended first (its window closed) still lets the module close its boxes.
    if (controller->engine)
        controller->engine->finishModule();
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
    // A host that asks before any loop runs gets the module started now: the Windows host
    // adopts the window at once and never calls kelmEngineRun.
    if (view && !view->window && view->engine && !view->engine->inQtLoop)
        view->engine->startModule();
    if (!view || !view->window || !view->window->handle())
        return nullptr;
    return reinterpret_cast<void *>(view->window->winId());
}

int kelmEngineControllerHandleTopLevelMessage(KelmEngineController *, void *, unsigned int, uintptr_t,
                                              intptr_t, intptr_t *)
{
    // Nothing of the host's top-level window is Qt's: the view adopted as its child has Qt's
    // own window procedure, which gets that window's input, focus, DPI and size messages, and
    // Qt's internal messages go to a hidden window of its own. The host handles every message
    // of its top-level window itself.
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

int kelmEngineHasEnded(KelmEngine *engine, int *exitCode)
{
    if (!engine || !engine->ended)
        return 0;
    if (exitCode)
        *exitCode = engine->exitCode;
    return 1;
}

int kelmEngineRun(KelmEngine *engine)
{
    if (!engine || !engine->entry)
        return 1;
    if (engine->started) {
        // Started for a host that asked for the view first: Qt's loop runs until the module ends.
        if (!engine->ended) {
            engine->inQtLoop = true;
            const int code = QGuiApplication::exec();
            engine->inQtLoop = false;
            engine->ended = true;
            engine->exitCode = code;
        }
        return engine->finishModule();
    }
    const std::vector<const char *> argv = engine->argumentPointers();
    // The first turn of the module's event loop comes after its own handlers are in place.
    TerminationHold *hold = engine->terminationHold;
    QTimer::singleShot(0, engine->watcher.get(), [hold] { hold->release(); });
    // The entry runs Qt's loop itself: asking for the view meanwhile starts nothing more.
    engine->inQtLoop = true;
    const int exitCode = engine->entry(int(argv.size()), argv.data());
    engine->inQtLoop = false;
    engine->ended = true;
    engine->exitCode = exitCode;
    hold->release();
    return exitCode;
}

} // extern "C"
