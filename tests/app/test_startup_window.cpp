// Starts the real program, each test on an X server of its own, and checks what a user sees:
// the data folder with its boxes, the first page at once, one running copy per data folder.

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/profile.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/startup/singleinstance.h"

#include "support/uistall.h"
#include "support/xvfbdisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>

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
        // A valid one opens the pop-out window (test_popout_window.cpp).
        {{"--popout", "[1]", "0", "50", "null"}, 1},
        {{"--popout", R"([{"name":"A","url":"u"}])", "1", "50", "null"}, 1},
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

// epg_cache.json with `channels` channels of `perChannel` programmes each, written as text
// straight to the file (the test never holds such a guide in memory).
bool writeLargeGuideCache(const QString &path, int channels, int perChannel)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    out.reserve(1 << 21);
    out += '{';
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = "chaine" + QByteArray::number(c) + ".fr";
        out += (c ? ",\"" : "\"") + id + "\":[";
        for (int i = 0; i < perChannel; ++i) {
            const qint64 start = 1'704'067'200'000LL + qint64(i) * 1'800'000;
            out += (i ? ",{\"c\":\"" : "{\"c\":\"") + id + "\",\"s\":" + QByteArray::number(start) + ",\"e\":"
                + QByteArray::number(start + 1'800'000) + ",\"t\":\"Le journal de la soirée " + QByteArray::number(i)
                + "\",\"d\":\"Les invités, un reportage sur l'économie, le sport, la météo et la culture, "
                  "puis un débat et la série de la saison avec son épisode du jour.\"}";
            if (out.size() > (1 << 21) - 1024) {
                if (file.write(out) != out.size())
                    return false;
                out.clear();
            }
        }
        out += ']';
    }
    out += '}';
    return file.write(out) == out.size() && file.flush();
}

// Whether the process holds `path` open (Linux: one of its descriptors links to it).
bool holdsOpen(qint64 pid, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == canonical)
            return true;
    return false;
}

// How long each thread of the process has waited, runnable, for a core, in ms.
std::map<qint64, qint64> runQueueWaitsMs(qint64 pid)
{
    std::map<qint64, qint64> waits;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        waits[tid.toLongLong()] = kelm::test::runQueueWaitMs(tasks.filePath(tid) + QStringLiteral("/schedstat"));
    return waits;
}

// Quitting never waits for a guide: a termination request that comes while the guide cache of
// a million programmes is being read ends the process within 2 s, as cleanly as any quit.
TEST(StartupWindow, TerminatedWhileReadingTheGuideCacheEndsWithinTwoSeconds)
{
    XvfbDisplay display({1280, 720});
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    Home home;
    ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
    // One playlist account with a guide address, and its guide cache saved a moment ago: the
    // activation reads the cache and downloads nothing.
    const QString playlist = home.dir.path() + "/chaines.m3u";
    {
        QFile m3u(playlist);
        ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
        m3u.write("#EXTM3U\n#EXTINF:-1 tvg-id=\"chaine1.fr\" group-title=\"TV\",Chaîne 1\nhttp://127.0.0.1:1/1.ts\n");
    }
    {
        kelm::BoxStore store;
        store.initialise(home.dataFolder());
        ASSERT_TRUE(kelm::registerRecordAdapters(store));
        kelm::Result<kelm::Box *> profiles = store.open(kelm::BoxNames::profiles);
        ASSERT_TRUE(profiles);
        auto profile = std::make_shared<kelm::Profile>(std::nullopt, QStringLiteral("Guide"), QString(), QString(),
                                                       QString(), playlist, QStringLiteral("http://127.0.0.1:1/guide.xml"));
        ASSERT_TRUE((*profiles)->add(kelm::BoxValue::RecordPtr(profile)).first >= 0);
        ASSERT_TRUE(store.open(kelm::BoxNames::settings));
        (void)kelm::Settings(&store).write(kelm::SettingsKeys::lastEpgUpdate, QDateTime::currentMSecsSinceEpoch());
        store.waitForWrites();
        store.closeAll();
    }
    const QString cache = home.dataFolder() + "/epg_cache.json";
    ASSERT_TRUE(writeLargeGuideCache(cache, 1000, 1000));

    RunningApp app;
    app.start(home.environment(display.environment()));
    ASSERT_TRUE(app.process.waitForStarted(10000));
    QString window;
    ASSERT_TRUE(waitUntil([&] { return !(window = display.xdotool({"search", "--onlyvisible", "--name", "^kelm_pro$"})).isEmpty(); }, 40000));
    // Enter, until the account choice (its one card has the keys) starts the activation.
    ASSERT_TRUE(waitUntil([&] {
        display.xdotool({"key", "--window", window, "Return"});
        app.process.waitForReadyRead(300);
        app.collect();
        return app.log.contains("Chargement Multi-Profils");
    }, 60000)) << app.log.toStdString();
    // The read is watched closely: on an idle machine it lasts well under a second.
    bool reading = false;
    QElapsedTimer watching;
    watching.start();
    while (!reading && !watching.hasExpired(30000) && app.process.state() == QProcess::Running) {
        reading = holdsOpen(app.process.processId(), cache);
        if (!reading)
            QThread::usleep(1000);
    }
    app.process.waitForReadyRead(0);
    app.collect();
    ASSERT_TRUE(reading) << "the guide cache was never seen being read: " << app.log.toStdString();
    // On a loaded machine the process may wait for a core for seconds: that time is the
    // scheduler's, not the quit's, so the longest such wait of any of its threads is left out.
    const qint64 pid = app.process.processId();
    const std::map<qint64, qint64> waitsBefore = runQueueWaitsMs(pid);
    std::map<qint64, qint64> waitsSeen = waitsBefore;
    const qint64 ownWaitBefore = kelm::test::runQueueWaitMs(); // this thread, which sees the end, may wait too
    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(pid), SIGTERM);
    while (!app.process.waitForFinished(5) && !quitting.hasExpired(30000)) {
        for (const auto &[tid, ms] : runQueueWaitsMs(pid))
            waitsSeen[tid] = ms;
    }
    ASSERT_EQ(app.process.state(), QProcess::NotRunning);
    const qint64 tookMs = quitting.elapsed();
    qint64 waitedMs = kelm::test::runQueueWaitMs() - ownWaitBefore;
    for (const auto &[tid, ms] : waitsSeen) {
        const auto before = waitsBefore.find(tid);
        waitedMs = std::max(waitedMs, ms - (before == waitsBefore.end() ? 0 : before->second));
    }
    std::cout << "RESULT quit_while_reading_guide_cache " << tookMs << " ms (" << waitedMs
              << " ms waiting for a core)" << std::endl;
    EXPECT_LT(tookMs - waitedMs, 2000);
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0);
    for (const QString &box : startupBoxes)
        EXPECT_FALSE(QFile::exists(home.dataFolder() + "/" + box + ".lock")) << box.toStdString();
}

} // namespace
