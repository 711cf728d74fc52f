// The Qt engine behind the C interface, with a stand-in module in place of libapp.so.

#include "common/engineproject.h"
#include "common/nativeplugins.h"
#include "engine/kelmengine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace kelm::host;

namespace {

const std::string testModule = KELM_BUILD_DIR "/testmodule/libkelm_test_module.so";

struct ControllerDeleter {
    void operator()(KelmEngineController *controller) const { kelmEngineDestroyController(controller); }
};
using Controller = std::unique_ptr<KelmEngineController, ControllerDeleter>;

Controller createController(const EngineProject &project)
{
    const EngineProjectView view(project);
    return Controller(kelmEngineCreateController(1280, 720, view.get()));
}

EngineProject projectFor(const std::string &module, std::vector<std::string> arguments = {})
{
    EngineProject project;
    project.modulePath = module;
    project.arguments = std::move(arguments);
    return project;
}

// Sets an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name) { qputenv(name, value); }
    ~ScopedEnv() { qunsetenv(m_name); }

private:
    const char *m_name;
};

QStringList recordedArguments(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {QStringLiteral("(nothing recorded)")};
    QStringList arguments;
    for (const QByteArray &line : in.readAll().split('\n'))
        if (!line.isNull())
            arguments << QString::fromUtf8(QByteArray::fromHex(line));
    arguments.removeLast(); // after the last line break
    return arguments;
}

// Runs one test of this program in a child process with `env` and expects it to pass: for
// what a process does only once (fontconfig's first look, the app's start-up).
void expectPassesInChild(const char *test, const QProcessEnvironment &env, int timeoutMs)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    ASSERT_TRUE(child.waitForFinished(timeoutMs)) << test;
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The message loop of a host that pumps the messages itself, as the Windows host's GetMessage
// loop does: one wait for the next event at a time, until `done` holds or the time is up.
bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    QTimer wake; // a wait for more events ends at the latest with its tick
    wake.start(20);
    const QDeadlineTimer deadline(limit);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Closes the view's window as its user would and pumps until the host's loop is told to end.
// The exit code it is told, or -1 when the window was not found or the loop was not told.
int closeViewUntilTheLoopEnds(KelmEngine *engine, void *nativeWindow)
{
    QWindow *window = nullptr;
    for (QWindow *candidate : QGuiApplication::topLevelWindows())
        if (candidate->handle() && reinterpret_cast<void *>(candidate->winId()) == nativeWindow)
            window = candidate;
    if (!window)
        return -1;
    window->close();
    int exitCode = -1;
    pumpUntil([&] { return kelmEngineHasEnded(engine, &exitCode) != 0; });
    return exitCode;
}

struct FirstFrame {
    KelmEngineView *view = nullptr;
    int calls = 0;
    void *nativeWindow = nullptr;
};

void onFirstFrame(void *data)
{
    auto *frame = static_cast<FirstFrame *>(data);
    ++frame->calls;
    frame->nativeWindow = kelmEngineViewNativeWindow(frame->view);
}

// The Windows host's calls in its order, without kelmEngineRun: create, register the plugins,
// adopt the view's native window, wait for the first frame, and pump the messages itself.
// Returns the native window; the first frame has been seen when it is not null.
void *replayWindowsHostStart(KelmEngineController *controller, FirstFrame &frame,
                             std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    KelmEngine *engine = kelmEngineControllerEngine(controller);
    frame.view = kelmEngineControllerView(controller);
    registerNativePlugins(engine);
    void *nativeWindow = kelmEngineViewNativeWindow(frame.view);
    if (!nativeWindow)
        return nullptr;
    kelmEngineSetNextFrameCallback(engine, &onFirstFrame, &frame);
    kelmEngineControllerForceRedraw(controller);
    if (!pumpUntil([&] { return frame.calls > 0; }, limit))
        return nullptr;
    return nativeWindow;
}

} // namespace

TEST(QtEngine, AModuleThatCantBeLoadedGivesNoController)
{
    EXPECT_EQ(createController(projectFor("/nonexistent/libapp.so")), nullptr);

    EngineProject wrongEntry = projectFor(testModule);
    wrongEntry.entryPoint = "no_such_entry";
    EXPECT_EQ(createController(wrongEntry), nullptr);

    EXPECT_EQ(kelmEngineCreateController(1280, 720, nullptr), nullptr);
}

TEST(QtEngine, TheModulesEntryGetsEveryArgumentInOrderAndDecidesTheExitCode)
{
    QTemporaryDir folder;
    const QString record = folder.filePath("arguments");
    ScopedEnv recordTo("KELM_TEST_MODULE_RECORD", record.toUtf8());
    ScopedEnv exitWith("KELM_TEST_MODULE_EXIT", "7");

    const std::vector<std::string> arguments = {"-reverse", "--popout", "[]", "", "0", "-platform", "\xc3\xa9"};
    Controller controller = createController(projectFor(testModule, arguments));
    ASSERT_NE(controller, nullptr);
    KelmEngine *engine = kelmEngineControllerEngine(controller.get());
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(kelmEngineControllerView(controller.get()), nullptr);

    EXPECT_EQ(kelmEngineRun(engine), 7);
    EXPECT_EQ(recordedArguments(record),
              QStringList({"-reverse", "--popout", "[]", "", "0", "-platform", QString::fromUtf8("\xc3\xa9")}));
}

TEST(QtEngine, TheNextFrameCallbackFollowsTheModulesWindow)
{
    ScopedEnv showWindow("KELM_TEST_MODULE_WINDOW", "1");
    qApp->setProperty("testModuleDone", false);
    Controller controller = createController(projectFor(testModule));
    ASSERT_NE(controller, nullptr);
    KelmEngine *engine = kelmEngineControllerEngine(controller.get());
    KelmEngineView *view = kelmEngineControllerView(controller.get());

    // No window yet: nothing to redraw.
    kelmEngineControllerForceRedraw(controller.get());

    struct State {
        KelmEngineController *controller;
        KelmEngineView *view;
        KelmEngine *engine;
        int calls = 0;
        void *windowAtFirstFrame = nullptr;
    } state{controller.get(), view, engine};

    // The first frame asks for one more: a redraw of an unchanged window still yields one.
    kelmEngineSetNextFrameCallback(
        engine,
        [](void *data) {
            auto *s = static_cast<State *>(data);
            ++s->calls;
            s->windowAtFirstFrame = kelmEngineViewNativeWindow(s->view);
            kelmEngineSetNextFrameCallback(
                s->engine,
                [](void *data) {
                    ++static_cast<State *>(data)->calls;
                    qApp->setProperty("testModuleDone", true);
                },
                s);
            kelmEngineControllerForceRedraw(s->controller);
        },
        &state);

    EXPECT_EQ(kelmEngineRun(engine), 0);
    EXPECT_EQ(state.calls, 2);
    EXPECT_NE(state.windowAtFirstFrame, nullptr);
}

TEST(QtEngine, PluginsJoinInTheHostsOrderOnce)
{
    Controller controller = createController(projectFor(testModule));
    ASSERT_NE(controller, nullptr);
    KelmEngine *engine = kelmEngineControllerEngine(controller.get());
    registerNativePlugins(engine);
    // A plugin asking twice stays where it first joined.
    kelmPluginRegistrarActivate(kelmEngineGetPluginRegistrar(engine, "SecureStoragePlugin"));

    EXPECT_EQ(qApp->property("kelmHostPlugins").toStringList(),
              QStringList({"SecureStoragePlugin", "MediaEngineLibrariesPlugin", "MediaEngineVideoOutputPlugin",
                           "PermissionHandlerPlugin", "ScreenInformationPlugin", "UrlLauncherPlugin",
                           "SystemVolumePlugin", "WindowManagerPlugin"}));
}

// Fontconfig reads its configuration once per process, so the check runs in a child process
// of this program whose fontconfig knows one folder only: a font copied there after the start
// is found once the engine reloads the system fonts.
TEST(QtEngine, ReloadingTheSystemFontsFindsAFontInstalledMeanwhile)
{
    const QString added = QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Regular.otf");
    const QString present = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(added) || !QFile::exists(present))
        GTEST_SKIP() << "needs fonts-inter and fonts-dejavu-core";

    const QByteArray childFolder = qgetenv("KELM_FONT_RELOAD_FOLDER");
    if (!childFolder.isEmpty()) {
        Controller controller = createController(projectFor(testModule));
        ASSERT_NE(controller, nullptr);
        ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("Inter")));
        int changes = 0;
        QObject context;
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, &context, [&] { ++changes; });
        ASSERT_TRUE(QFile::copy(added, QString::fromUtf8(childFolder) + "/fonts/Inter-Regular.otf"));
        kelmEngineReloadSystemFonts(kelmEngineControllerEngine(controller.get()));
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Inter")));
        EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        return;
    }

    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("fonts"));
    ASSERT_TRUE(QFile::copy(present, folder.filePath("fonts/DejaVuSans.ttf")));
    QFile config(folder.filePath("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">"
                                "<fontconfig><dir>%1/fonts</dir><cachedir>%1/cache</cachedir></fontconfig>")
                     .arg(folder.path())
                     .toUtf8());
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", folder.filePath("fonts.conf"));
    env.insert("KELM_FONT_RELOAD_FOLDER", folder.path());
    expectPassesInChild("QtEngine.ReloadingTheSystemFontsFindsAFontInstalledMeanwhile", env, 60000);
}

TEST(QtEngine, UnderTheWindowsHostsCallOrderTheModuleDrawsAndClosingItsWindowEndsTheHostsLoop)
{
    QTemporaryDir folder;
    const QString record = folder.filePath("record");
    ScopedEnv recordTo("KELM_TEST_MODULE_RECORD", record.toUtf8());
    ScopedEnv showWindow("KELM_TEST_MODULE_WINDOW", "1");
    Controller controller = createController(projectFor(testModule, {"--first", ""}));
    ASSERT_NE(controller, nullptr);
    KelmEngine *engine = kelmEngineControllerEngine(controller.get());

    FirstFrame frame;
    void *nativeWindow = replayWindowsHostStart(controller.get(), frame);
    ASSERT_NE(nativeWindow, nullptr);
    EXPECT_EQ(frame.calls, 1);
    EXPECT_EQ(frame.nativeWindow, nativeWindow);
    // The plugins joined before the module started, and asking again starts nothing more.
    EXPECT_EQ(qApp->property("kelmHostPlugins").toStringList().size(), 8);
    EXPECT_EQ(kelmEngineViewNativeWindow(frame.view), nativeWindow);
    int exitCode = -1;
    EXPECT_EQ(kelmEngineHasEnded(engine, &exitCode), 0);

    EXPECT_EQ(closeViewUntilTheLoopEnds(engine, nativeWindow), 0);

    // The host destroys the controller after its loop: the module finishes once.
    controller.reset();
    EXPECT_EQ(recordedArguments(record), QStringList({"--first", "", "finish 0"}));
}

TEST(QtEngine, TheModulesOwnEndReachesAHostThatPumpsItself)
{
    const struct {
        const char *what;
        bool window;
        int exitCode;
    } rows[] = {
        {"quits while running", true, 5},
        // As a copy that hands over to the running one: no window, ended at once.
        {"ends during its start", false, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir folder;
        const QString record = folder.filePath("record");
        ScopedEnv recordTo("KELM_TEST_MODULE_RECORD", record.toUtf8());
        ScopedEnv showWindow("KELM_TEST_MODULE_WINDOW", row.window ? "1" : "0");
        ScopedEnv exitWith("KELM_TEST_MODULE_EXIT", QByteArray::number(row.exitCode));
        Controller controller = createController(projectFor(testModule));
        ASSERT_NE(controller, nullptr);
        KelmEngine *engine = kelmEngineControllerEngine(controller.get());

        FirstFrame frame;
        void *nativeWindow = replayWindowsHostStart(controller.get(), frame);
        int exitCode = -1;
        if (row.window) {
            ASSERT_NE(nativeWindow, nullptr);
            EXPECT_EQ(kelmEngineHasEnded(engine, &exitCode), 0);
            qApp->setProperty("testModuleQuit", row.exitCode);
            EXPECT_TRUE(pumpUntil([&] { return kelmEngineHasEnded(engine, &exitCode) != 0; }));
            qApp->setProperty("testModuleQuit", QVariant());
        } else {
            EXPECT_EQ(nativeWindow, nullptr);
            EXPECT_NE(kelmEngineHasEnded(engine, &exitCode), 0);
        }
        EXPECT_EQ(exitCode, row.exitCode);
        controller.reset();
        EXPECT_EQ(recordedArguments(record), QStringList({QStringLiteral("finish %1").arg(row.exitCode)}));
    }
}

TEST(QtEngine, RunningAfterTheViewWasTakenRunsQtsLoopUntilTheModuleEnds)
{
    ScopedEnv showWindow("KELM_TEST_MODULE_WINDOW", "1");
    Controller controller = createController(projectFor(testModule));
    ASSERT_NE(controller, nullptr);
    KelmEngine *engine = kelmEngineControllerEngine(controller.get());
    ASSERT_NE(kelmEngineViewNativeWindow(kelmEngineControllerView(controller.get())), nullptr);

    QTimer::singleShot(0, qApp, [] { qApp->setProperty("testModuleQuit", 4); });
    EXPECT_EQ(kelmEngineRun(engine), 4);
    qApp->setProperty("testModuleQuit", QVariant());
}

// The real module under the Windows host's call order, in a child process of this program
// with a home of its own: the app's first frame, then its window closed ends the host's loop.
TEST(QtEngine, TheAppFollowsTheWindowsHostsCallOrder)
{
    if (qEnvironmentVariableIsSet("KELM_HOSTED_APP_CHILD")) {
        Controller controller = createController(makeEngineProject(KELM_BUILD_DIR "/bin"));
        ASSERT_NE(controller, nullptr);
        KelmEngine *engine = kelmEngineControllerEngine(controller.get());
        FirstFrame frame;
        // The first start compiles nothing but lays out the whole first screen in software.
        void *nativeWindow = replayWindowsHostStart(controller.get(), frame, std::chrono::seconds(90));
        ASSERT_NE(nativeWindow, nullptr);
        EXPECT_EQ(frame.nativeWindow, nativeWindow);
        int exitCode = -1;
        EXPECT_EQ(kelmEngineHasEnded(engine, &exitCode), 0);

        EXPECT_EQ(closeViewUntilTheLoopEnds(engine, nativeWindow), 0);
        controller.reset();
        // The app had opened its boxes in the data folder of this home.
        const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        EXPECT_FALSE(data.entryList({"settingsbox*"}, QDir::Files).isEmpty()) << data.path().toStdString();
        return;
    }

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELM_HOSTED_APP_CHILD", "1");
    env.insert("HOME", home.path());
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.remove(name);
    expectPassesInChild("QtEngine.TheAppFollowsTheWindowsHostsCallOrder", env, 180000);
}
