// The Qt engine behind the C interface, with a stand-in module in place of libapp.so.

#include "common/engineproject.h"
#include "common/nativeplugins.h"
#include "engine/kelmengine.h"

#include <QFile>
#include <QFontDatabase>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

    // No window yet: nothing to redraw, no native window.
    kelmEngineControllerForceRedraw(controller.get());
    EXPECT_EQ(kelmEngineViewNativeWindow(view), nullptr);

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

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", folder.filePath("fonts.conf"));
    env.insert("KELM_FONT_RELOAD_FOLDER", folder.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=QtEngine.ReloadingTheSystemFontsFindsAFontInstalledMeanwhile"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
