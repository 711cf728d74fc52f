// Zapping drawn for real on an X server of its own, with real engine players and live streams
// made by ffmpeg: a dead first channel is left by itself for the next one, which plays, and
// keys typed through the X server change channels. The window runs in a child process (this
// test program again); its pictures go to <build>/screenshots/zapping-*.png.

#include "features/zapping/zappingcontroller.h"
#include "playback/playertestsupport.h"

#include "playback/surface/streamview.h"
#include "support/loopbackhttpserver.h"
#include "support/screenwindow.h"
#include "support/testmedia.h"
#include "support/waitfor.h"
#include "support/windowchild.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

const char *const ChildVariable = "KELM_ZAPPING_WINDOW";

class ZappingWindowChild : public PlayerFixture {
public:
    void TestBody() override
    {
        LoopbackHttpServer server;
        server.on("/live/u/p/1.ts", ScriptedResponse::withStatus(404, "gone"));
        const auto second = TestMedia::serveLive(server, QStringLiteral("/live/u/p/2.ts"), 60);
        const auto third = TestMedia::serveLive(server, QStringLiteral("/live/u/p/3.ts"), 60);
        ASSERT_TRUE(second.ok() && third.ok()) << second.errorMessage().toStdString();
        const ContentList channels{playerItem("c1", "Chaîne morte", server.url("/live/u/p/1.ts"), {{"type", "live"}}),
                                   playerItem("c2", "Info 24", second.value(), {{"type", "live"}}),
                                   playerItem("c3", "Sport", third.value(), {{"type", "live"}})};

        ScreenWindow shown;
        ASSERT_TRUE(shown.open(QStringLiteral("qrc:/qt/qml/Kelm/Zapping/ZappingScreen.qml"),
                               {{QStringLiteral("channels"), QVariant::fromValue(channels)}}));
        QQuickWindow &window = shown.window;
        std::unique_ptr<QQuickItem> &screen = shown.screen;

        auto *zapping = screen->property("controller").value<ZappingController *>();
        auto *view = screen->findChild<StreamView *>(QStringLiteral("zappingSurface"));
        ASSERT_TRUE(zapping && view);
        const QString folder = qEnvironmentVariable(ChildVariable);
        QDir().mkpath(folder);
        const auto shoot = [&](const QString &name) {
            EXPECT_TRUE(window.grabWindow().save(folder + QStringLiteral("/zapping-") + name + QStringLiteral(".png")));
        };
        const auto key = typeKey;

        // The dead first channel: the engine refuses it and the screen moves on by itself.
        ASSERT_TRUE(waitFor([&] { return zapping->channelNumber() == 2; }, 15s)) << zapping->channelNumber();
        ASSERT_TRUE(waitFor([&] { return view->renderedFrames() > 10 && !zapping->loading(); }, 30s));
        EXPECT_EQ(zapping->channelNumber(), 2) << "a playing channel stays";
        EXPECT_LE(server.requestCount(QStringLiteral("/live/u/p/1.ts")), 2) << "the dead channel is not retried";
        shoot(QStringLiteral("playing"));

        // Keys through the X server: up to the next channel, a typed number back to the first.
        screen->forceActiveFocus();
        key("Up");
        ASSERT_TRUE(waitFor([&] { return zapping->channelNumber() == 3; }, 5s));
        const quint64 frames = view->renderedFrames();
        ASSERT_TRUE(waitFor([&] { return view->renderedFrames() > frames + 10; }, 20s)) << "the next channel plays";
        key("2");
        ASSERT_TRUE(waitFor([&] { return zapping->typedNumber() == QStringLiteral("2"); }, 5s));
        shoot(QStringLiteral("number"));
        ASSERT_TRUE(waitFor([&] { return zapping->channelNumber() == 2; }, 5s));
        ASSERT_TRUE(waitFor([&] { return !zapping->infoVisible(); }, 8s)) << "the overlay fades";
        shoot(QStringLiteral("quiet"));
        key("Escape");
        ASSERT_TRUE(waitFor([&] { return zapping->isClosed(); }, 5s));
        EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")});
    }
};

[[maybe_unused]] const bool childRegistered =
    registerWindowChild<ZappingWindowChild>(ChildVariable, "ZappingWindowChild", "SkipsADeadChannel", __FILE__, __LINE__);

} // namespace

TEST(ZappingWindow, ADeadChannelIsLeftByItselfAndKeysChangeChannels)
{
    ASSERT_TRUE(runWindowChild(ChildVariable, QStringLiteral("ZappingWindowChild.*"), {1280, 720}, 180000));
    EXPECT_FALSE(QImage(screenshotFolder() + QStringLiteral("/zapping-playing.png")).isNull());
}
