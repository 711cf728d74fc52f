// Starts the real program, each test on an X server of its own, and checks what a user sees:
// the data folder with its boxes, the first page at once, one running copy per data folder.

#include "core/box/boxstore.h"
#include "core/startup/singleinstance.h"

#include "support/xvfbdisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using kelm::test::XvfbDisplay;

namespace {

const QStringList startupBoxes = {"channelsbox", "favoritesbox", "settingsbox",
                                  "schedulesbox", "resumebox", "profilesbox"};

QString programPath()
{
    return QStringLiteral(KELM_BUILD_DIR "/bin/kelm_pro");
}

// A home of its own, and a runtime folder of its own for the running-copy lock and socket.
struct Home {
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/home"; }
    QString runtime() const { return dir.path() + "/runtime"; }
    QString dataFolder() const { return path() + "/.local/share/kelm/kelm_pro"; }
    Home()
    {
        QDir().mkpath(path());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment(QProcessEnvironment env) const
    {
        env.insert("HOME", path());
        env.insert("XDG_RUNTIME_DIR", runtime());
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CONFIG_HOME");
        env.remove("XDG_CACHE_HOME");
        return env;
    }
};

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        // What is polled lies outside this process (files, another X client).
        QThread::msleep(50);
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

// Some pixel of the screen is not black: a page is painted (the intro's night blue counts).
bool showsAPage(const QImage &shot)
{
    if (shot.isNull())
        return false;
    const QImage small = shot.scaled(160, 100).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            if (qGray(small.pixel(x, y)) > 40 || qBlue(small.pixel(x, y)) > 30)
                return true;
    return false;
}

// Name, size and time of every file below `folder`: what a second start must leave alone.
QStringList snapshot(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

void saveShot(const QImage &shot, const char *name)
{
    if (shot.isNull())
        return;
    QDir().mkpath(KELM_BUILD_DIR "/screenshots");
    shot.save(QStringLiteral(KELM_BUILD_DIR "/screenshots/%1.png").arg(QLatin1String(name)));
}

struct RunningApp {
    QProcess process;
    QElapsedTimer sinceLaunch;
    qint64 firstFrameMs = -1; // launch to the app's first frame, as this test saw its log line
    QByteArray log;

    void start(const QProcessEnvironment &env, const QStringList &args = {})
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process, &QProcess::readyReadStandardError, &process, [this] { collect(); });
        sinceLaunch.start();
        process.start(programPath(), args);
    }
    void collect()
    {
        log += process.readAllStandardError();
        if (firstFrameMs < 0 && log.contains("Première image"))
            firstFrameMs = sinceLaunch.elapsed();
    }
    ~RunningApp()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

TEST(StartupWindow, OpensTheSixBoxesAndPaintsTheFirstPageAtOnce)
{
    XvfbDisplay display({1280, 720});
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    Home home;
    RunningApp app;
    app.start(home.environment(display.environment()));
    ASSERT_TRUE(app.process.waitForStarted(10000));

    // Launch to the first painted page, as a screenshot shows it.
    QImage shot;
    const bool shows = waitUntil([&] { return showsAPage(shot = display.grab()); }, 30000);
    const qint64 painted = app.sinceLaunch.elapsed();
    saveShot(shot, "startup");
    ASSERT_TRUE(shows) << "the screen stayed black";
    EXPECT_TRUE(waitUntil([&] { app.process.waitForReadyRead(50); app.collect(); return app.firstFrameMs >= 0; }, 10000));
    std::cout << "RESULT launch_to_first_frame " << app.firstFrameMs << " ms\n"
              << "RESULT launch_to_first_painted_page_seen " << painted << " ms" << std::endl;

    EXPECT_TRUE(waitUntil([&] { return openBoxes(home.dataFolder()).size() == startupBoxes.size(); }, 20000))
        << "open boxes: " << openBoxes(home.dataFolder()).join(", ").toStdString();
    // The data folder and every folder made above it are the owner's alone.
    for (QString folder = home.dataFolder(); folder != home.path(); folder = QFileInfo(folder).absolutePath())
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther),
                  QFile::Permissions())
            << folder.toStdString();

    // A termination signal is a normal quit: the lock files go away with the boxes.
    app.process.terminate();
    EXPECT_TRUE(app.process.waitForFinished(15000));
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0);
    for (const QString &box : startupBoxes)
        EXPECT_FALSE(QFile::exists(home.dataFolder() + "/" + box + ".lock")) << box.toStdString();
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
    Home home;
    for (const auto &c : cases) {
        QProcess app;
        QProcessEnvironment env = home.environment(QProcessEnvironment::systemEnvironment());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(programPath(), c.args);
        ASSERT_TRUE(app.waitForFinished(20000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(app.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
    }
    // No box is opened by a pop-out process.
    EXPECT_FALSE(QDir(home.dataFolder()).exists());
}

// A second start on the same data folder brings the running window to the front and ends with
// exit code 0, without touching the data folder.
TEST(StartupWindow, ASecondStartHandsOverToTheRunningCopy)
{
    XvfbDisplay display({1280, 720});
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    Home home;
    RunningApp first;
    first.start(home.environment(display.environment()));
    ASSERT_TRUE(first.process.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return openBoxes(home.dataFolder()).size() == startupBoxes.size(); }, 30000));
    QString window;
    ASSERT_TRUE(waitUntil([&] { return !(window = display.xdotool({"search", "--onlyvisible", "--name", "^kelm_pro$"})).isEmpty(); }, 30000));

    // Another window takes the focus.
    QProcess other;
    other.setProcessEnvironment(display.environment());
    other.start("xmessage", {"-geometry", "300x100+10+10", "ailleurs"});
    QString otherWindow;
    ASSERT_TRUE(waitUntil([&] { return !(otherWindow = display.xdotool({"search", "--onlyvisible", "--name", "^xmessage$"})).isEmpty(); }, 20000));
    display.xdotool({"windowfocus", "--sync", otherWindow});
    ASSERT_EQ(display.xdotool({"getwindowfocus"}), otherWindow);

    const QStringList before = snapshot(home.dataFolder());
    QProcess second;
    second.setProcessEnvironment(home.environment(display.environment()));
    second.start(programPath(), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(snapshot(home.dataFolder()), before) << "the second start touched the data folder";
    EXPECT_TRUE(waitUntil([&] { return display.xdotool({"getwindowfocus"}) == window; }, 10000))
        << "the running window did not take the focus back";
    EXPECT_EQ(first.process.state(), QProcess::Running);
    other.kill();
    other.waitForFinished(5000);
}

// The running copy holds the data folder but does not answer: a window says so, and closing
// it ends the process, still without touching the data folder.
TEST(StartupWindow, ARunningCopyThatDoesNotAnswerIsReported)
{
    XvfbDisplay display({1280, 720});
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    Home home;
    // This test holds the lock the way a hung copy would: alive, but never listening.
    qputenv("XDG_RUNTIME_DIR", home.runtime().toUtf8());
    QLockFile held(kelm::SingleInstance::lockPathFor(home.dataFolder()));
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(held.tryLock(0));

    RunningApp app;
    app.start(home.environment(display.environment()));
    QString window;
    ASSERT_TRUE(waitUntil([&] { return !(window = display.xdotool({"search", "--onlyvisible", "--name", "^kelm_pro$"})).isEmpty(); }, 40000));
    waitUntil([&] { return showsAPage(display.grab()); }, 10000);
    saveShot(display.grab(), "already-running");
    display.xdotool({"windowfocus", "--sync", window});
    display.xdotool({"key", "Return"});
    ASSERT_TRUE(app.process.waitForFinished(20000)) << "the window did not close on select";
    EXPECT_EQ(app.process.exitCode(), 1);
    EXPECT_FALSE(QFileInfo::exists(home.dataFolder())) << "the data folder was touched";
}

} // namespace
