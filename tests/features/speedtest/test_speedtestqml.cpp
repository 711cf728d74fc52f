// The speed test page as a user sees it, with pictures in <build>/screenshots.
#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/input/appinput.h"
#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "core/records/recordadapters.h"
#include "core/state/statecontainer.h"
#include "features/speedtest/speedtestcontroller.h"

#include "support/fakenavigator.h"
#include "support/loopbackhttpserver.h"
#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The ASSERT returns from this helper only, so a failed grab marks the test as failed while the
// caller goes on to its next check.
void save(QQuickWindow *window, const QString &name)
{
    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

TEST(SpeedTestPage, RunsFromTheStartButtonToAVerdict)
{
    QTemporaryDir dir;
    BoxStore store;
    store.initialise(dir.path());
    ASSERT_TRUE(registerRecordAdapters(store).ok());
    ASSERT_TRUE(store.open(BoxNames::settings).ok());
    // The container holds a plain pointer to the store. Declaring the store first makes it outlive
    // the container, since locals are destroyed in reverse order.
    StateContainer container;
    container.setBoxStore(&store);
    LoopbackHttpServer streams;
    // The throttle stretches the run: 3,000,000 bytes at 1,500,000 a second take about two
    // seconds, long enough to check and photograph the measuring state.
    streams.on("/live/u/p/1.ts", ScriptedResponse::text(QByteArray(3'000'000, 'x')).closeDelimited().throttled(1'500'000));
    // The published list holds a single channel whose address is on the loopback server, so the
    // run has a known stream to measure and needs no outside network.
    container.get(contentListProvider)
        .publish(ContentListState::data(ContentList{std::make_shared<ContentItem>(
            QStringLiteral("1"), QStringLiteral("TF1"), std::nullopt, streams.url("/live/u/p/1.ts"))}));

    InstalledNavigator nav;
    QmlHarness h;
    h.window()->resize(1280, 720);
    ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.SpeedTest
SpeedTestScreen { objectName: "screen"; width: 1280; height: 720 }
)qml")) << h.error().toStdString();
    auto *controller = h.root()->property("controller").value<SpeedTestController *>();
    ASSERT_TRUE(controller);
    // Set before the key press that starts the run. The three durations add up to 8 s, which fits
    // in the 10 s allowed below for the verdict.
    controller->setTiming({2000ms, 5000ms, 1000ms});
    EXPECT_EQ(h.find("status")->property("text").toString(), QStringLiteral("Prêt / Ready"));
    EXPECT_FALSE(h.find("targetLine")->isVisible());
    EXPECT_FALSE(h.find("verdict")->isVisible());
    save(h.window(), "speedtest_idle_1280x720");
    ASSERT_TRUE(waitFor([&] { return h.find("startButton")->hasActiveFocus(); })) << "the page opens on its start button";

    h.key(Qt::Key_Return);
    // A first non-zero rate shows that data is flowing. The short settle after it lets the
    // bindings and the focus catch up before the buttons are checked.
    ASSERT_TRUE(waitFor([&] { return controller->mbps() > 0.0; }));
    h.settle(50);
    EXPECT_TRUE(h.find("cancelButton")->isVisible());
    EXPECT_FALSE(h.find("startButton")->isVisible());
    EXPECT_TRUE(h.find("cancelButton")->hasActiveFocus()) << "the keys follow the button shown";
    EXPECT_TRUE(h.find("status")->property("text").toString().startsWith(QStringLiteral("Mesure en cours (")));
    save(h.window(), "speedtest_measuring_1280x720");

    ASSERT_TRUE(waitFor([&] { return !controller->testing(); }, 10s));
    h.window()->resize(960, 540);
    // The QML gives the page a fixed 1280 by 720, so resizing the window alone would leave the
    // layout as it was. The root item has to get the new size too.
    h.root()->setSize(QSizeF(960, 540));
    h.settle(100);
    EXPECT_TRUE(h.find("verdict")->isVisible());
    EXPECT_TRUE(h.find("startButton")->isVisible());
    EXPECT_EQ(h.find("gauge")->property("value").toDouble(), 1.0);
    // The label is compared with the controller's own figure at one decimal, so 11.97 has to read
    // "12.0". The measured speed varies from run to run and can't be written here.
    EXPECT_EQ(h.find("mbps")->property("text").toString(), QString::number(controller->mbps(), 'f', 1));
    save(h.window(), "speedtest_verdict_960x540");

    EXPECT_TRUE(h.find("startButton")->hasActiveFocus());

    h.key(Qt::Key_Escape);
    EXPECT_EQ(nav->routes, QStringList{QStringLiteral("pop")});
}

// Back closes the page whatever it is bound to, from the page or a control on it, and a new
// binding holds at once: Escape then goes on to the enclosing items.
TEST(SpeedTestPage, ClosesOnTheBackActionWhereverItIsBound)
{
    QTemporaryDir dir;
    BoxStore store;
    store.initialise(dir.path());
    ASSERT_TRUE(registerRecordAdapters(store).ok());
    ASSERT_TRUE(store.open(BoxNames::settings).ok());
    StateContainer container;
    container.setBoxStore(&store);
    KeyMappingNotifier &mapping = container.get(keyMappingProvider);

    InstalledNavigator nav;
    QmlHarness h;
    // The outer Item records the keys that reach it. Qt Quick passes a key press up to the parent
    // only when the focused item leaves it unaccepted, so an entry in passed means that the page
    // let that key go. Assigning the result of concat stores a new array each time.
    ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.SpeedTest
Item {
    width: 1280; height: 720
    property var passed: []
    Keys.onPressed: (event) => passed = passed.concat([event.key])
    SpeedTestScreen { objectName: "screen"; anchors.fill: parent }
}
)qml")) << h.error().toStdString();
    QQuickItem *screen = h.find("screen");
    ASSERT_TRUE(screen);
    // Both lambdas read the live value at each call, so the counts below are running totals over
    // the whole test.
    const auto closed = [&] { return nav->routes.count(QStringLiteral("pop")); };
    const auto passed = [&] { return h.root()->property("passed").toList(); };

    screen->forceActiveFocus();
    h.key(Qt::Key_Escape);
    EXPECT_EQ(closed(), 1) << "back is Escape by default";

    mapping.setKeyBinding(AppAction::back, LogicalKey::f1 + 1); // F2
    h.key(Qt::Key_Escape);
    EXPECT_EQ(closed(), 1);
    // One entry, not two: the first Escape closed the page and was consumed there, and only the
    // second, pressed after the rebinding, travelled up.
    EXPECT_EQ(passed(), QVariantList{int(Qt::Key_Escape)}) << "Escape is no longer the page's";
    h.key(Qt::Key_F2);
    EXPECT_EQ(closed(), 2);

    // From the start button inside the page.
    h.find("startButton")->forceActiveFocus();
    h.key(Qt::Key_F2);
    EXPECT_EQ(closed(), 3);

    // A mouse button bound to back.
    mapping.setKeyBinding(AppAction::back, MouseCode::secondaryButton);
    // The action is invoked directly instead of through a simulated click. The list checked last
    // still holds the single Escape, so neither F2 press reached the outer item.
    EXPECT_TRUE(invokeMouseBoundAction(h.window(), MouseCode::secondaryButton));
    EXPECT_EQ(closed(), 4);
    EXPECT_EQ(passed(), QVariantList{int(Qt::Key_Escape)});
}
