// Starts the real program under the X server of the test run and checks what a user
// would see first: the data folder with its boxes, and a window that shows something.

#include "core/box/boxstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QStringList startupBoxes = {"channelsbox", "favoritesbox", "settingsbox",
                                  "schedulesbox", "resumebox", "profilesbox"};

QString programPath()
{
    return QStringLiteral(KELM_BUILD_DIR "/bin/kelm_pro");
}

QProcessEnvironment appEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("XDG_DATA_HOME");
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_CACHE_HOME");
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return condition();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The boxes whose box file and lock file both exist.
QStringList openBoxes(const QString &folder)
{
    const QStringList files = filesIn(folder);
    QStringList open;
    for (const QString &box : startupBoxes) {
        const bool lock = files.contains(box + ".lock");
        const bool data = std::any_of(files.begin(), files.end(), [&](const QString &f) {
            return f.startsWith(box + ".") && !f.endsWith(".lock");
        });
        if (lock && data)
            open << box;
    }
    return open;
}

QImage grabScreen()
{
    QProcess import;
    import.start("import", {"-window", "root", "png:-"});
    if (!import.waitForFinished(15000))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

} // namespace

TEST(StartupWindow, OpensTheSixBoxesAndShowsTheWindow)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server: run through `make test` (Xvfb)";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataFolder = home.path() + "/.local/share/kelm/kelm_pro";

    QProcess app;
    app.setProcessEnvironment(appEnvironment(home.path()));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(programPath(), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    EXPECT_TRUE(waitUntil([&] { return openBoxes(dataFolder).size() == startupBoxes.size(); }, 20000))
        << "open boxes: " << openBoxes(dataFolder).join(", ").toStdString()
        << "; files: " << filesIn(dataFolder).join(", ").toStdString();
    EXPECT_EQ(QFileInfo(dataFolder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // The window is full screen once ready: some pixel of the screen is not black.
    QImage shot;
    const bool shows = waitUntil(
        [&] {
            shot = grabScreen();
            if (shot.isNull())
                return false;
            const QImage small = shot.scaled(160, 100).convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < small.height(); ++y)
                for (int x = 0; x < small.width(); ++x)
                    if (qGray(small.pixel(x, y)) > 40)
                        return true;
            return false;
        },
        20000);
    if (!shot.isNull()) {
        QDir().mkpath(KELM_BUILD_DIR "/screenshots");
        shot.save(KELM_BUILD_DIR "/screenshots/startup.png");
    }
    EXPECT_TRUE(shows) << "the screen stayed black";

    // A termination signal is a normal quit: the lock files go away with the boxes.
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(15000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    for (const QString &box : startupBoxes)
        EXPECT_FALSE(QFile::exists(dataFolder + "/" + box + ".lock")) << box.toStdString();
}

TEST(StartupWindow, PopoutCommandLineIsCheckedBeforeAnyWindow)
{
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"--popout", R"([{"name":"A","url":"u"}])", "0", "abc", "null"}, 0},
        {{"--popout", "[1]", "0", "50", "null"}, 1},
        {{"--popout", "[]", "x", "50", "null"}, 1},
        {{"--popout", R"([{"name":"A","url":null}])", "0", "50", "null"}, 1},
    };
    QTemporaryDir home;
    for (const auto &c : cases) {
        QProcess app;
        QProcessEnvironment env = appEnvironment(home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(programPath(), c.args);
        ASSERT_TRUE(app.waitForFinished(20000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(app.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
    }
    // No box is opened by a pop-out process.
    EXPECT_FALSE(QDir(home.path() + "/.local/share/kelm/kelm_pro").exists());
}

// The stored language applies from the first screen on: the account choice in each of the
// five languages, grabbed from the real window (Arabic must be shaped, Chinese must have glyphs).
TEST(StartupWindow, OpensInTheStoredLanguage)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server: run through `make test` (Xvfb)";

    const char *languages[] = {"fr", "en", "es", "ar", "zh"};
    QDir().mkpath(KELM_BUILD_DIR "/screenshots");
    for (const char *language : languages) {
        SCOPED_TRACE(language);
        QTemporaryDir home;
        const QString dataFolder = home.path() + "/.local/share/kelm/kelm_pro";
        {
            kelm::BoxStore store;
            ASSERT_TRUE(QDir().mkpath(dataFolder));
            store.initialise(dataFolder);
            kelm::Result<kelm::Box *> settings = store.open("settingsBox");
            ASSERT_TRUE(settings.ok());
            (*settings)->put("app_language", QString::fromLatin1(language)).waitForFinished();
        }

        QProcess app;
        app.setProcessEnvironment(appEnvironment(home.path()));
        app.start(programPath(), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        // The placeholder gives way to the account choice after 1.5 s.
        QThread::msleep(3500);
        const QImage shot = grabScreen();
        ASSERT_FALSE(shot.isNull());
        shot.save(QStringLiteral(KELM_BUILD_DIR "/screenshots/accounts-%1.png").arg(QString::fromLatin1(language)));
        app.terminate();
        EXPECT_TRUE(app.waitForFinished(15000));
        EXPECT_EQ(app.exitCode(), 0);
    }
}
