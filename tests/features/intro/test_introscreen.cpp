// The intro screen as a user sees it: still pictures of moments along its timeline at the
// three window sizes (saved to <build>/screenshots/intro-*.png for a look), and one real
// run to its end and the hand-over to the next screen.
#include "features/intro/introcontroller.h"
#include "features/intro/introsound.h"

#include "fakeintroplayer.h"
#include "support/qmlharness.h"
#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Holds a timeline at 0 before its start and at 1 after its end, so one formula serves any moment.
double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

// Where each timeline stands `ms` after the sound was ready (the loops counted from then).
QVariantMap momentAt(int ms)
{
    const double t = ms;
    // The pulse rises for 2200 ms and falls for 2200 ms. At 3300 ms the phase is 1.5, which
    // pulseTime folds back to 2 - 1.5 = 0.5.
    const double pulsePhase = std::fmod(t, 4400.0) / 2200.0;
    // The keys are the names show() looks the timelines up by, so they must match the QML. At 4170
    // ms, for example, shakeTime is 250 / 500 = 0.5, revealTime is 650 / 900 or about 0.72, and
    // fadeTime is still 0.
    return {
        {"starsTime", clamp01((t - 120) / 2200)},
        {"particlesTime", clamp01((t - 2120) / 1600)},
        {"spinTime", std::fmod(t, 8000.0) / 8000},
        {"revealTime", clamp01((t - 3520) / 900)},
        {"pulseTime", pulsePhase <= 1 ? pulsePhase : 2 - pulsePhase},
        {"shakeTime", clamp01((t - 3920) / 500)},
        {"taglineTime", clamp01((t - 4120) / 900)},
        {"fadeTime", clamp01((t - 6920) / 900)},
    };
}

// Puts the timelines at the given moment by writing their progress directly, then lets the scene
// settle so that a grab shows the new values.
void show(QmlHarness &h, const QVariantMap &moment)
{
    for (auto it = moment.cbegin(); it != moment.cend(); ++it) {
        QObject *timeline = QmlHarness::findObject(h.root(), it.key());
        // A failed ASSERT returns from this helper alone: the test is marked as failed, but the
        // caller carries on.
        ASSERT_NE(timeline, nullptr) << it.key().toStdString();
        timeline->setProperty("progress", it.value());
    }
    h.settle();
}

// The most golden pixel inside the rectangle: red and green high above blue.
int goldIn(const QImage &image, QRect area)
{
    // Starting from 0 gives 0 for an area outside the image, and for white or blue pixels. A pixel
    // of (255, 215, 0) scores 215, while white scores 255 - 255 = 0.
    int best = 0;
    area = area.intersected(image.rect());
    // QRect's bottom() and right() are the last pixels inside it, hence <= here. Steps of 2 read
    // about a quarter of the pixels.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            best = std::max(best, std::min(c.red(), c.green()) - c.blue());
        }
    return best;
}

// Gives the highest single channel among one pixel in nine, so a strong pure colour counts as
// bright too.
int brightestIn(const QImage &image)
{
    int best = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            best = std::max({best, c.red(), c.green(), c.blue()});
        }
    return best;
}

QRect sceneRect(QQuickItem *item)
{
    // Rounds outwards, so an item at a fractional position is still covered whole. The result is
    // used directly as pixel positions in the grabbed image.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// The parameter is the window size; the suite below runs the whole walk along the timeline once
// for each size.
class IntroStills : public ::testing::TestWithParam<QSize> {};

} // namespace

TEST_P(IntroStills, MomentsAlongTheTimeline)
{
    const QSize size = GetParam();
    QmlHarness h;
    h.window()->resize(size);
    ASSERT_TRUE(h.load(QStringLiteral("import QtQuick\nimport Kelm.Intro\n"
                                      "IntroScreen { width: %1; height: %2; live: false }")
                           .arg(size.width())
                           .arg(size.height())
                           .toUtf8()))
        << h.error().toStdString();
    const QString dir = QStringLiteral(KELM_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    // Moves the scene to the moment before grabbing it. The time is padded to four digits, so 0
    // becomes 0000 and the pictures sort in timeline order.
    auto snap = [&](int ms) {
        show(h, momentAt(ms));
        const QImage shot = h.window()->grabWindow();
        shot.save(QStringLiteral("%1/intro-%2x%3-%4.png").arg(dir).arg(size.width()).arg(size.height())
                      .arg(ms, 4, 10, QLatin1Char('0')));
        return shot;
    };
    // The items are looked up once and watched through all the moments, since the same screen
    // stays loaded.
    QQuickItem *logo = h.find("logo");
    QQuickItem *column = h.find("logoColumn");
    ASSERT_TRUE(logo && column);

    // The start: night blue in the middle, no letters anywhere.
    const QImage start = snap(0);
    const QColor middle = start.pixelColor(size.width() / 2, size.height() / 2);
    EXPECT_GT(middle.blue(), middle.red()) << qPrintable(middle.name());
    EXPECT_FALSE(logo->isVisible());
    EXPECT_LT(goldIn(start, QRect(0, 0, size.width(), size.height())), 60);

    // This picture is saved for a look and not checked, as are those at 3700 and 7370 ms.
    snap(1200);
    // At 3000 ms the particles are at 880 / 1600 = 0.55 and the reveal, which begins at 3520, is
    // still at 0, so the gold found here can't be the lettering.
    const QImage gathering = snap(3000);
    EXPECT_GT(goldIn(gathering, QRect(size.width() / 2 - 200, size.height() / 2 - 60, 400, 120)), 60)
        << "gold particles near the centre";

    // The logo shows while the shake's copies slide apart.
    snap(3700);
    // 4170 ms is the middle of the shake, which runs from 3920 to 4420.
    const QImage shaking = snap(4170);
    EXPECT_TRUE(logo->isVisible());
    EXPECT_TRUE(h.find("logoCopy")->isVisible());
    EXPECT_GT(goldIn(shaking, sceneRect(logo)), 100);

    // A quiet moment: the shake ended at 4420, the tagline was complete at 5020, and the fade
    // begins at 6920.
    const QImage full = snap(5200);
    EXPECT_GT(goldIn(full, sceneRect(logo)), 100);
    EXPECT_GT(goldIn(full, sceneRect(h.find("taglineBlock"))), 60) << "the tagline shows";
    EXPECT_FALSE(h.find("logoCopy")->isVisible()) << "the shake is over";
    EXPECT_DOUBLE_EQ(h.find<QQuickItem>("versionLabel")->opacity(), 0.25);
    // The lettering is whole on the smallest window too.
    EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(sceneRect(column)))
        << sceneRect(column).width() << "x" << sceneRect(column).height();

    snap(7370);
    // The fade ends here, as 6920 + 900 = 7820.
    const QImage end = snap(7820);
    EXPECT_LT(brightestIn(end), 4) << "everything has faded to black";
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, IntroStills,
                         ::testing::Values(QSize(1920, 1080), QSize(1280, 720), QSize(960, 540)),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the sizes are joined with an x, as in 1280x720.
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// Runs the intro in real time inside a StackView, with a fake player in place of the sound engine,
// and counts how often it reports its end.
TEST(IntroScreen, RunsToItsEndAndHandsOverOnce)
{
    QTemporaryDir cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // Must come before the screen is loaded, because the folder of the sound file is worked out
    // from this variable.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    auto log = std::make_shared<IntroPlayerLog>();
    IntroSound::setPlayerFactory(fakeIntroPlayers(log));

    {
        // The block destroys the harness, and the intro with it, before the player factory and the
        // environment are put back.
        QmlHarness h;
        h.window()->resize(1280, 720);
        QElapsedTimer clock;
        // Started before loading, so the time measured includes the load. The check against 7820
        // is a lower bound: the intro must not end early.
        clock.start();
        // The parent records each finished signal and the fade length offered with it, then
        // replaces the whole stack, which null as the first argument means. The empty exit
        // transition leaves the intro unanimated while the next screen fades in over it for 700
        // ms.
        ASSERT_TRUE(h.load(R"qml(
import QtQuick
import QtQuick.Controls
import Kelm.Intro
Item {
    width: 1280; height: 720
    property int finishedCount: 0
    property int fadeMs: 0
    StackView {
        id: stack
        anchors.fill: parent
        initialItem: intro
        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 700 }
        }
        replaceExit: Transition {}
    }
    Component {
        id: intro
        IntroScreen {
            onFinished: {
                finishedCount += 1
                fadeMs = handOverFadeMs
                stack.replace(null, next)
            }
        }
    }
    Component { id: next; Rectangle { objectName: "nextScreen"; color: "#1E1E1E" } }
}
)qml")) << h.error().toStdString();

        ASSERT_TRUE(waitFor([&] { return h.root()->property("finishedCount").toInt() > 0; }, 30s));
        EXPECT_GE(clock.elapsed(), 7820);
        EXPECT_EQ(h.root()->property("fadeMs").toInt(), 700);
        QQuickItem *next = nullptr;
        ASSERT_TRUE(waitFor([&] { return (next = h.find("nextScreen")) != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return next->opacity() == 1.0; }, 10s)) << "the next screen fades in";
        // The intro went with its route, and its sound player with it.
        EXPECT_TRUE(waitFor([&] { return h.find("introScreen") == nullptr; }));
        EXPECT_EQ(log->created, 1);
        EXPECT_EQ(log->disposed, 1);
        // Keeps the event loop running a little longer, so that a second finished signal would
        // have time to arrive and be counted.
        spinFor(300ms);
        EXPECT_EQ(h.root()->property("finishedCount").toInt(), 1);
        // Has to stop the test on failure, since first() on an empty list is not allowed.
        ASSERT_EQ(log->played.size(), 1);
        EXPECT_TRUE(log->played.first().toLocalFile().startsWith(cache.path()));
    }

    // The factory is shared by the whole process, so the fake must not stay behind for later
    // tests.
    IntroSound::setPlayerFactory({});
    // qgetenv returns a null array for an unset variable and a non-null one for an empty value;
    // the two are restored differently.
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}

// The intro starts when its window has drawn, not when it is made: a start-up that takes a
// while to show its first frame would otherwise play the stars unseen.
TEST(IntroScreen, StartsOnceItsWindowHasDrawn)
{
    TempDataFolder home; // the sound file goes to its cache folder
    auto log = std::make_shared<IntroPlayerLog>();
    IntroSound::setPlayerFactory(fakeIntroPlayers(log));
    {
        QmlHarness h;
        ASSERT_TRUE(h.load("import QtQuick\nItem { width: 640; height: 360 }")) << h.error().toStdString();
        QQmlComponent component(h.engine());
        component.setData("import Kelm.Intro\nIntroScreen { width: 640; height: 360 }", QUrl("qrc:/intro_start.qml"));
        // Declared after the harness, so the item is deleted while the QML engine still exists. It
        // has no parent item yet and so belongs to no window.
        std::unique_ptr<QQuickItem> intro(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(intro) << component.errorString().toStdString();
        auto *controller = intro->property("controller").value<IntroController *>();
        ASSERT_TRUE(controller);
        // Lets the event loop run, so that a controller that starts too soon has the chance to
        // show it.
        spinFor(300ms);
        EXPECT_FALSE(controller->started()) << "no window, nothing drawn: not yet";

        // Joins the item to the harness window through its visual parent. This does not pass on
        // ownership: the unique_ptr still deletes the item.
        intro->setParentItem(h.root());
        EXPECT_TRUE(waitFor([&] { return controller->started(); }, 10s));
        EXPECT_TRUE(waitFor([&] { return log->created == 1; }, 10s)) << "and its sound with it";
    }
    IntroSound::setPlayerFactory({});
}
