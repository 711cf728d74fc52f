// The Linux kelm_pro, run as a user runs it.

#include "hostinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

QString programPath()
{
    return QStringLiteral(KELM_BUILD_DIR "/bin/kelm_pro");
}

QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("XDG_DATA_HOME");
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_CACHE_HOME");
    return env;
}

// An X server of the test's own, so the window it opens meets no other test's.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10000))
            return;
        QElapsedTimer timer;
        timer.start();
        while (!m_server.canReadLine() && timer.elapsed() < 20000)
            m_server.waitForReadyRead(200);
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = ":" + QString::fromLatin1(number);
    }
    ~PrivateDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString name() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

// Qt's own options are arguments like any other: the module sees them in their places, so the
// pop-out check counts them. With the list Qt leaves over, each of these would have fewer than
// four values after "--popout" and start the whole app instead.
TEST(LinuxHost, ToolkitOptionsReachThePopoutCheckInTheirPlaces)
{
    const struct {
        QStringList arguments;
        int exitCode;
    } rows[] = {
        // -reverse as the volume: the pop-out window opens (and a termination request closes it)
        {{"--popout", R"([{"name":"A","url":"u"}])", "0", "-reverse", "null"}, 0},
        {{"--popout", "[1]", "-reverse", "0", "50"}, 1},        // an invalid list: exit code 1
        {{"--popout", "[1]", "-platform", "offscreen", "50"}, 1}, // an option that takes a value
    };
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        QProcess program;
        QProcessEnvironment env = programEnvironment(home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(programPath(), row.arguments);
        if (row.exitCode == 0) {
            ASSERT_TRUE(program.waitForStarted(10000));
            QByteArray output;
            QElapsedTimer timer;
            timer.start();
            while (!output.contains("Fenêtre Pop-out prête") && timer.elapsed() < 30000
                   && program.state() == QProcess::Running) {
                program.waitForReadyRead(200);
                output += program.readAll();
            }
            EXPECT_TRUE(output.contains("Fenêtre Pop-out prête")) << output.toStdString();
            program.terminate();
        }
        const bool finished = program.waitForFinished(30000);
        if (!finished) {
            program.kill();
            program.waitForFinished();
        }
        ASSERT_TRUE(finished) << "the normal start-up ran";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), row.exitCode);
    }
    // A pop-out process opens no box.
    EXPECT_FALSE(QDir(home.path() + "/.local/share").exists());
}

TEST(LinuxHost, RunsTheAppThroughTheEngineInterface)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    QProcess program;
    QProcessEnvironment env = programEnvironment(home.path());
    env.insert("DISPLAY", display.name());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KELM_HOST_TRACE", "1");
    program.setProcessEnvironment(env);
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    QByteArray trace;
    QElapsedTimer timer;
    timer.start();
    while (!trace.contains("first frame") && timer.elapsed() < 60000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        trace += program.readAllStandardError();
    }
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(20000));
    trace += program.readAllStandardError();

    QStringList steps;
    for (const QByteArray &line : trace.split('\n'))
        if (line.startsWith("kelm_pro: "))
            steps << QString::fromUtf8(line.mid(10));
    // The frame's time varies; its place in the order doesn't.
    const qsizetype frame = steps.indexOf(QRegularExpression("^first frame after \\d+ ms$"));
    ASSERT_GE(frame, 0) << trace.toStdString();
    std::cout << "launch to first frame: " << steps[frame].toStdString() << std::endl;
    steps[frame] = "first frame";
    EXPECT_EQ(steps, QStringList({"engine ready", "plugin SecureStoragePlugin", "plugin MediaEngineLibrariesPlugin",
                                  "plugin MediaEngineVideoOutputPlugin", "plugin PermissionHandlerPlugin",
                                  "plugin ScreenInformationPlugin", "plugin UrlLauncherPlugin",
                                  "plugin SystemVolumePlugin", "plugin WindowManagerPlugin", "first frame", "exit 0"}))
        << trace.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The data folder is named after the company and the product of the one version source.
    EXPECT_TRUE(QDir(home.path() + "/.local/share/" KELM_COMPANY_NAME "/" KELM_PRODUCT_NAME).exists());
}

// A termination request while the app starts (its boxes opening, its screens loading) waits for
// the event loop, from where the app ends as after any quit: exit code 0, boxes closed.
TEST(LinuxHost, TerminatedWhileStartingEndsCleanly)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataFolder = home.path() + "/.local/share/" KELM_COMPANY_NAME "/" KELM_PRODUCT_NAME;
    QProcess program;
    QProcessEnvironment env = programEnvironment(home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The data folder is made first thing by the start-up; the loop runs much later.
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(dataFolder) && timer.elapsed() < 20000 && program.state() == QProcess::Running)
        QThread::msleep(2);
    ASSERT_TRUE(QFileInfo::exists(dataFolder));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QDir(dataFolder).entryList({"*.lock"}, QDir::Files).isEmpty())
        << QDir(dataFolder).entryList(QDir::Files).join(", ").toStdString();
}
