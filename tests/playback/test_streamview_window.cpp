// StreamView drawn for real: four surfaces in one window on an X server of their own,
// showing a picture of four coloured quarters with each fit, and subtitles drawn by the
// view. The window runs in a child process (this test program again, on its own display);
// the picture is saved to <build>/screenshots/streamview.png.

#include "playback/surface/streamview.h"
#include "support/loopbackhttpserver.h"
#include "support/testmedia.h"
#include "support/waitfor.h"
#include "support/xvfbdisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// When a QML module is linked in statically, nothing else refers to its plugin class. This
// reference keeps it in the program, and without it the scene's "import Kelm.Playback" may not
// resolve.
Q_IMPORT_QML_PLUGIN(Kelm_PlaybackPlugin)

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Does two jobs: its presence turns a run of this program into the child, and its value is the
// folder the picture is saved in.
const char *const ChildVariable = "KELM_STREAMVIEW_PICTURE";

QString screenshotFolder()
{
    return QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
}

enum class Colour { Red, Green, Blue, White, Black };

const char *nameOf(Colour c)
{
    switch (c) {
    case Colour::Red: return "red";
    case Colour::Green: return "green";
    case Colour::Blue: return "blue";
    case Colour::White: return "white";
    case Colour::Black: return "black";
    }
    return "?";
}

// The limits are wide because encoding, scaling and colour conversion shift the values, yet no
// pixel can match two colours. The scene's background #303030 is 48, 48, 48, just over the limit
// of 40 for black, so a bar that was never drawn does not pass as black.
bool looksLike(QColor pixel, Colour c)
{
    const int r = pixel.red(), g = pixel.green(), b = pixel.blue();
    switch (c) {
    case Colour::Red: return r > 180 && g < 70 && b < 70;
    case Colour::Green: return g > 180 && r < 70 && b < 70;
    case Colour::Blue: return b > 180 && r < 70 && g < 70;
    case Colour::White: return r > 200 && g > 200 && b > 200;
    case Colour::Black: return r < 40 && g < 40 && b < 40;
    }
    return false;
}

struct Probe {
    QPoint at;
    Colour colour;
};

// Where each fit puts the quarters of a 16:9 picture in a 4:3 surface of 320 x 240 at `origin`.
std::vector<Probe> expectedPicture(QPoint origin, VideoFit::Fit fit)
{
    // Probes are written in the surface's own coordinates and moved to window coordinates here, so
    // one table serves a surface at any origin.
    auto p = [&](int x, int y, Colour c) { return Probe{origin + QPoint(x, y), c}; };
    switch (fit) {
    case VideoFit::Contain: // 320 x 180, black bars of 30 above and below
        // The picture covers rows 30 to 209 and its quarters meet at (160, 120). Rows 8 and 234
        // are therefore inside the bars, and the other probes are far from any colour edge.
        return {p(160, 8, Colour::Black), p(80, 60, Colour::Red), p(240, 60, Colour::Green), p(80, 180, Colour::Blue),
                p(240, 180, Colour::White), p(160, 234, Colour::Black)};
    case VideoFit::Cover: // 427 x 240, cropped left and right, no bars
        // Rows 6 and 234 would be black bars with Contain, so finding colour there shows that the
        // picture takes the full height. The width is 240 x 16 / 9 = 427, which leaves about 53
        // columns cut off on each side.
        return {p(80, 6, Colour::Red), p(240, 6, Colour::Green), p(80, 234, Colour::Blue), p(240, 234, Colour::White),
                p(6, 60, Colour::Red), p(314, 180, Colour::White)};
    case VideoFit::Fill: // stretched to 320 x 240
        return {p(6, 6, Colour::Red), p(314, 6, Colour::Green), p(6, 234, Colour::Blue), p(314, 234, Colour::White)};
    }
    return {};
}

::testing::AssertionResult showsPicture(const QImage &image, const std::vector<Probe> &probes)
{
    for (const Probe &probe : probes) {
        // The probe is used directly as an image pixel, which holds while the window has a scale
        // factor of 1. The first mismatch ends the check and is the one reported.
        const QColor pixel = image.pixelColor(probe.at);
        if (!looksLike(pixel, probe.colour))
            return ::testing::AssertionFailure() << "at (" << probe.at.x() << ", " << probe.at.y() << ") expected "
                                                 << nameOf(probe.colour) << ", found " << pixel.name().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// The two scene... names used as urls are context properties, so they must be set before the
// component is created. The subtitle track is picked by position, the third in the list, and the
// test on subtitleText stops a later tracks signal from selecting it again once text is showing.
const QByteArray Scene = R"qml(
import QtQuick
import Kelm.Playback
Rectangle {
    width: 640; height: 480
    color: "#303030"
    StreamView { objectName: "contain"; x: 0; y: 0; width: 320; height: 240; url: sceneQuarters; fit: VideoFit.Contain }
    StreamView { objectName: "cover"; x: 320; y: 0; width: 320; height: 240; url: sceneQuarters; fit: VideoFit.Cover }
    StreamView { objectName: "fill"; x: 0; y: 240; width: 320; height: 240; url: sceneQuarters; fit: VideoFit.Fill }
    StreamView {
        objectName: "subtitled"; x: 320; y: 240; width: 320; height: 240
        url: sceneSubtitled
        volume: 0
        onTracks: (tracks) => {
            if (tracks.subtitle.length > 2 && subtitleText === "")
                selectSubtitleTrack(tracks.subtitle[2].id)
        }
    }
}
)qml";

// The window side, run in the child process.
class StreamViewPictureChild : public ::testing::Test {
public:
    // Overridden directly because the class is registered at run time and not through a TEST
    // macro. A failed ASSERT returns from here, and the locals are then destroyed in reverse
    // order.
    void TestBody() override
    {
        // Declared first so that it is destroyed last, after the views that read from it.
        LoopbackHttpServer server;
        ClipSpec quarters;
        quarters.seconds = 20;
        quarters.width = 320;
        // 320 x 180 is exactly 16:9, so Contain shows it unscaled in a surface 320 wide.
        quarters.height = 180;
        quarters.pattern = "quadrants";
        quarters.withAudio = false;
        const auto quartersClip = TestMedia::clip(quarters);
        ClipSpec subtitled;
        subtitled.seconds = 20;
        subtitled.container = "mkv";
        subtitled.withSubtitle = true;
        const auto subtitledClip = TestMedia::clip(subtitled);
        ASSERT_TRUE(quartersClip.ok() && subtitledClip.ok());
        server.on("/movie/u/p/quarters.mp4", ScriptedResponse::file(quartersClip.value(), "video/mp4"));
        server.on("/movie/u/p/subtitled.mkv", ScriptedResponse::file(subtitledClip.value(), "video/x-matroska"));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty("sceneQuarters", server.url("/movie/u/p/quarters.mp4"));
        engine.rootContext()->setContextProperty("sceneSubtitled", server.url("/movie/u/p/subtitled.mkv"));
        QQuickWindow window;
        window.resize(640, 480);
        QQmlComponent component(&engine);
        component.setData(Scene, QUrl(QStringLiteral("qrc:/streamview_scene.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        // This sets the visual parent only. The unique_ptr still owns the item tree.
        root->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        std::vector<StreamView *> views;
        // The order matters: later steps use views[0] as the Contain surface and views[3] as the
        // subtitled one.
        for (const char *name : {"contain", "cover", "fill", "subtitled"}) {
            auto *view = root->findChild<StreamView *>(name);
            ASSERT_TRUE(view) << name;
            views.push_back(view);
        }
        // Every view has to pass ten frames, so one surface that stays empty fails the wait even
        // if the other three play.
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(views.begin(), views.end(), [](StreamView *v) { return v->renderedFrames() > 10; });
        }, 30s)) << "frames: " << views[0]->renderedFrames() << ' ' << views[1]->renderedFrames() << ' '
                 << views[2]->renderedFrames() << ' ' << views[3]->renderedFrames();
        ASSERT_TRUE(waitFor([&] { return views[3]->subtitleText() == "Bonjour"; }, 10s));
        // The text property can change before the scene has been drawn with it, so the event loop
        // gets time to render before the grab.
        spinFor(500ms);

        const QImage shot = window.grabWindow();
        ASSERT_FALSE(shot.isNull());
        QDir().mkpath(qEnvironmentVariable(ChildVariable));
        ASSERT_TRUE(shot.save(qEnvironmentVariable(ChildVariable) + QStringLiteral("/streamview.png")));

        EXPECT_TRUE(showsPicture(shot, expectedPicture({0, 0}, VideoFit::Contain)));
        EXPECT_TRUE(showsPicture(shot, expectedPicture({320, 0}, VideoFit::Cover)));
        EXPECT_TRUE(showsPicture(shot, expectedPicture({0, 240}, VideoFit::Fill)));
        // The subtitle: white text on a dark band, 24 px above the bottom edge.
        int whiteInBand = 0;
        // The band is rows 416 to 455 and columns 340 to 619, inside the fourth surface. Of its
        // 11,200 pixels just over 100 must be white, so the check does not depend on the exact
        // font or glyph shapes.
        for (int y = 480 - 24 - 40; y < 480 - 24; ++y)
            for (int x = 340; x < 620; ++x)
                whiteInBand += looksLike(shot.pixelColor(x, y), Colour::White);
        EXPECT_GT(whiteInBand, 100) << "subtitle text drawn";

        // A live channel that stalls is reopened with its last picture left in place.
        ClipSpec liveQuarters = quarters;
        // The same quarters in another container, so the probes for Contain also fit the live
        // picture.
        liveQuarters.container = "ts";
        const auto liveClip = TestMedia::clip(liveQuarters);
        ASSERT_TRUE(liveClip.ok());
        ScriptedResponse stalling = ScriptedResponse::file(liveClip.value(), "video/mp2t");
        const qint64 liveBytes = QFileInfo(liveClip.value()).size();
        // Both figures follow the size of the file: a 2,000,000 byte clip gives 100,000 for the
        // throttle and a stall after 400,000. Dividing by 20 matches the clip's 20 seconds, and
        // qMax keeps the throttle above zero.
        stalling.ranges(false).closeDelimited().throttled(qMax<qint64>(1, liveBytes / 20)).stallAfter(liveBytes / 5);
        server.on("/live/u/p/quarters.ts", stalling);
        views[0]->setTimeoutSeconds(2);
        views[0]->setUrl(server.url("/live/u/p/quarters.ts"));
        ASSERT_TRUE(waitFor([&] { return views[0]->isReconnecting(); }, 20s))
            << "position " << views[0]->currentPosition() << " buffering " << views[0]->isBuffering() << " ended "
            << views[0]->isEnded() << " requests " << server.requestCount("/live/u/p/quarters.ts");
        // Lets the scene redraw after reconnecting has begun, so a view that dropped its picture
        // at that moment would be caught by the grab.
        spinFor(300ms);
        const QImage reconnecting = window.grabWindow();
        EXPECT_TRUE(showsPicture(reconnecting, expectedPicture({0, 0}, VideoFit::Contain)))
            << "the picture stays while the channel is reopened";

        // Destroys the views while the window, the engine and the server still exist.
        root.reset();
    }
};

// The initialiser runs before main, as gtest needs tests registered before it starts running them.
// In an ordinary run the variable is empty and the child test does not exist, so it cannot open a
// window on the user's display.
[[maybe_unused]] const bool childRegistered = [] {
    if (qEnvironmentVariableIsEmpty(ChildVariable))
        return false;
    ::testing::RegisterTest("StreamViewPictureChild", "DrawsTheScene", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test * { return new StreamViewPictureChild; });
    return true;
}();

} // namespace

TEST(StreamViewWindow, DrawsThePictureWithEachFitAndTheSubtitles)
{
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    QProcessEnvironment env = display.environment();
    env.insert(ChildVariable, screenshotFolder());
    // Without this, a picture left by an earlier run could satisfy the checks at the end.
    QFile::remove(screenshotFolder() + QStringLiteral("/streamview.png"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StreamViewPictureChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // The limit leaves room for the child's own waits of 30, 10 and 20 seconds and for preparing
    // its clips. Output is read before any kill, so a hung child still shows how far it got.
    const bool finished = child.waitForFinished(180000);
    const QString output = QString::fromUtf8(child.readAll());
    if (!finished)
        child.kill();
    ASSERT_TRUE(finished) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 is not enough, since gtest can also return it when the filter matches no test.
    // This line shows that the one child test really ran.
    ASSERT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

    const QImage shot(screenshotFolder() + QStringLiteral("/streamview.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(showsPicture(shot, expectedPicture({0, 0}, VideoFit::Contain)));
}
