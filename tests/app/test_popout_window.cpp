// The pop-out process as the multi-view starts it: the real kelm_pro with the pop-out command
// line, on an X server of its own, playing a live stream made by ffmpeg from a loopback server,
// closed through its close icon; it writes nothing to the home or data folders.

#include "support/loopbackhttpserver.h"
#include "support/testmedia.h"
#include "support/waitfor.h"
#include "support/windowchild.h"
#include "support/xvfbdisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

QString programPath()
{
    return QStringLiteral(KELM_BUILD_DIR "/bin/kelm_pro");
}

// A home, data and config folders of the test's own.
struct PrivateHome {
    QTemporaryDir dir;
    QString home() const { return dir.path() + "/home"; }
    QString data() const { return dir.path() + "/data"; }
    QString config() const { return dir.path() + "/config"; }
    PrivateHome()
    {
        for (const QString &folder : {home(), data(), config(), dir.path() + "/runtime"})
            QDir().mkpath(folder);
        QFile::setPermissions(dir.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment(QProcessEnvironment env) const
    {
        env.insert("HOME", home());
        env.insert("XDG_DATA_HOME", data());
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("XDG_RUNTIME_DIR", dir.path() + "/runtime");
        // The graphics driver's own shader cache is not the app's writing.
        env.insert("MESA_SHADER_CACHE_DISABLE", "true");
        env.remove("XDG_CACHE_HOME");
        return env;
    }
    // Files below the home and in the data and config folders, leaving out what libraries keep
    // for themselves (Qt's shader cache, the sound server client's runtime link).
    QStringList written() const
    {
        QStringList files;
        for (const QString &root : {home(), data(), config()}) {
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!path.startsWith(home() + "/.cache/") && !path.contains(QStringLiteral("/pulse/")))
                    files << path;
            }
        }
        return files;
    }
};

// Reads the program's merged output as it comes.
struct Output {
    QProcess &process;
    QString text;
    bool contains(const QString &needle)
    {
        text += QString::fromUtf8(process.readAll());
        return text.contains(needle);
    }
};

} // namespace

TEST(PopoutWindow, PlaysTheChannelAndTheCloseIconEndsWithZeroLeavingNoFile)
{
    XvfbDisplay display({1280, 720});
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    LoopbackHttpServer server;
    const auto url = TestMedia::serveLive(server, QStringLiteral("/live/jean/s3cret/7.ts"), 120);
    ASSERT_TRUE(url.ok()) << url.errorMessage().toStdString();
    PrivateHome home;
    ASSERT_TRUE(home.dir.isValid());

    QProcess program;
    program.setProcessEnvironment(home.environment(display.environment()));
    program.setProcessChannelMode(QProcess::MergedChannels);
    const QString channels = QStringLiteral(R"([{"name":"Le \"Direct\" \\ 7","url":"%1"}])").arg(url.value());
    program.start(programPath(), {"--popout", channels, "0", "55.0", "null"});
    ASSERT_TRUE(program.waitForStarted(10000));
    Output output{program, {}};
    const auto running = [&] { return program.state() == QProcess::Running; };

    ASSERT_TRUE(waitFor([&] { return output.contains(QStringLiteral("Pop-out: lecture de")) || !running(); }, 60s))
        << output.text.toStdString();
    ASSERT_TRUE(running()) << output.text.toStdString();
    EXPECT_TRUE(output.text.contains(QStringLiteral(R"(Pop-out: lecture de Le "Direct" \ 7)"))) << output.text.toStdString();
    EXPECT_GE(server.requestCount(QStringLiteral("/live/jean/s3cret/7.ts")), 1);

    // The window: 800x450, centred, the picture in it.
    const QString window = display.xdotool({"search", "--onlyvisible", "--pid", QString::number(program.processId())});
    ASSERT_FALSE(window.isEmpty());
    const QString geometry = display.xdotool({"getwindowgeometry", window.split(u'\n').first()});
    EXPECT_TRUE(geometry.contains(QStringLiteral("Position: 240,135"))) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: 800x450"))) << geometry.toStdString();
    const QRect picture(300, 200, 680, 320);
    ASSERT_TRUE(waitFor([&] { return colouredPixels(display.grab(), picture) > 1000; }, 20s)) << "the picture shows";
    const QImage shot = display.grab();
    QDir().mkpath(screenshotFolder());
    EXPECT_TRUE(shot.save(screenshotFolder() + "/popout-playing.png"));

    // The pointer over the window shows the overlay; its close icon sits at the top right.
    display.xdotool({"mousemove", "640", "360"});
    display.xdotool({"mousemove", "1014", "159"});
    display.xdotool({"click", "1"});
    EXPECT_TRUE(program.waitForFinished(20000)) << output.text.toStdString();
    output.contains({});
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.text.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.text.toStdString();

    // Nothing stored, no secret in the output.
    EXPECT_EQ(home.written(), QStringList());
    EXPECT_FALSE(output.text.contains(QStringLiteral("s3cret"))) << output.text.toStdString();
}
