// The intro's timeline: the sound first, then each part of the animation in turn, and the
// end said once; or nothing more once the screen has gone.
#include "features/intro/introcontroller.h"

#include "fakeintroplayer.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A twentieth of the real waits: 391 ms for the whole timeline.
constexpr double Fast = 0.05;

struct Recorder {
    QStringList steps;
    QList<qint64> at;
    QElapsedTimer clock;
    int playersWhenStarsStarted = -1;
};

void record(IntroController &c, Recorder &r, const std::shared_ptr<IntroPlayerLog> &log, QObject *context)
{
    auto note = [&r](const char *name) { return [&r, name] { r.steps << name; r.at << r.clock.elapsed(); }; };
    QObject::connect(&c, &IntroController::starsStarted, context, note("stars"));
    QObject::connect(&c, &IntroController::starsStarted, context, [&r, log] { r.playersWhenStarsStarted = log->created; });
    QObject::connect(&c, &IntroController::particlesStarted, context, note("particles"));
    QObject::connect(&c, &IntroController::logoRevealStarted, context, note("logo"));
    QObject::connect(&c, &IntroController::shakeStarted, context, note("shake"));
    QObject::connect(&c, &IntroController::taglineStarted, context, note("tagline"));
    QObject::connect(&c, &IntroController::fadeOutStarted, context, note("fade"));
    QObject::connect(&c, &IntroController::finished, context, note("finished"));
}

const QStringList AllSteps = {"stars", "particles", "logo", "shake", "tagline", "fade", "finished"};

// Writes down the routes it is asked to replace; installed for one test.
struct RouteLog final : Navigator {
    QList<Route> replaced;
    int others = 0;
    void push(Route) override { ++others; }
    void replace(Route route) override { replaced << route; }
    void replaceAll(Route) override { ++others; }
    void pop() override { ++others; }
    void showMessage(QString, MessageKind) override {}
};

struct InstalledRouteLog {
    std::shared_ptr<RouteLog> log = std::make_shared<RouteLog>();
    InstalledRouteLog() { installNavigator(log); }
    ~InstalledRouteLog() { installNavigator(nullptr); }
};

// A controller on fake players, its steps recorded and its route changes logged.
struct RecordedIntro {
    InstalledRouteLog routes;
    QTemporaryDir folder;
    std::shared_ptr<IntroPlayerLog> log = std::make_shared<IntroPlayerLog>();
    IntroController controller;
    Recorder r;
    QObject context;
    explicit RecordedIntro(double timeScale = Fast) : controller(fakeIntroPlayers(log), folder.path(), timeScale)
    {
        record(controller, r, log, &context);
    }
};

} // namespace

TEST(IntroController, SoundThenEachPartInTurnThenTheEndOnce)
{
    InstalledRouteLog routes;
    QTemporaryDir folder;
    auto log = std::make_shared<IntroPlayerLog>();
    IntroController controller(fakeIntroPlayers(log), folder.path(), Fast);
    Recorder r;
    QObject context;
    record(controller, r, log, &context);

    EXPECT_EQ(std::accumulate(IntroController::stepDelaysMs().begin(), IntroController::stepDelaysMs().end(), 0), 7820);
    r.clock.start();
    controller.start();
    controller.start(); // a second start changes nothing
    EXPECT_TRUE(controller.started());
    ASSERT_TRUE(waitFor([&] { return r.steps.contains("finished"); }, 30s));
    spinFor(300ms); // long enough for a second run of the last steps
    EXPECT_EQ(r.steps, AllSteps);

    // At the end the intro's route gives way to the account choice, fading in, once.
    ASSERT_EQ(routes.log->replaced.size(), 1);
    const Route next = routes.log->replaced.first();
    EXPECT_EQ(next.id, RouteId::ChooseAccount);
    EXPECT_EQ(next.arguments.index(), 0u) << "no arguments";
    EXPECT_EQ(next.fadeInMs, controller.handOverFadeMs());
    EXPECT_EQ(next.fadeInMs, 700);
    EXPECT_EQ(routes.log->others, 0);

    // The sound was playing before the first part began, at volume 80.
    EXPECT_EQ(r.playersWhenStarsStarted, 1);
    EXPECT_EQ(log->created, 1);
    EXPECT_EQ(log->volumes, QList<int>{80});

    // No part starts before its time; waits add up (each starts when the part before it did).
    int due = 0;
    for (qsizetype i = 0; i < r.at.size(); ++i) {
        due += IntroController::stepDelaysMs()[std::size_t(i)];
        EXPECT_GE(r.at[i] + 1, qint64(due * Fast)) << r.steps[i].toStdString();
    }
}

TEST(IntroController, AScreenThatGoesAwayEndsNothingMore)
{
    InstalledRouteLog routes;
    QTemporaryDir folder;
    auto log = std::make_shared<IntroPlayerLog>();
    auto controller = std::make_unique<IntroController>(fakeIntroPlayers(log), folder.path(), Fast);
    Recorder r;
    QObject context;
    record(*controller, r, log, &context);
    r.clock.start();
    controller->start();
    ASSERT_TRUE(waitFor([&] { return r.steps.contains("particles"); }, 30s));
    controller.reset();
    EXPECT_EQ(log->disposed, 1) << "the sound's player is released with the screen";
    spinFor(500ms);
    EXPECT_FALSE(r.steps.contains("finished"));
    EXPECT_EQ(r.steps.size(), 2);
    EXPECT_TRUE(routes.log->replaced.isEmpty()) << "a screen no longer there changes no route";
}

TEST(IntroController, GoesAwayBeforeTheSoundIsReady)
{
    QTemporaryDir folder;
    auto log = std::make_shared<IntroPlayerLog>();
    auto controller = std::make_unique<IntroController>(fakeIntroPlayers(log), folder.path(), Fast);
    Recorder r;
    QObject context;
    record(*controller, r, log, &context);
    controller->start();
    controller.reset(); // while the sound renders
    spinFor(1500ms);
    EXPECT_TRUE(r.steps.isEmpty());
    EXPECT_EQ(log->created, 0);
}

TEST(IntroController, RunsSilentWhenTheSoundFails)
{
    QTemporaryDir folder;
    auto log = std::make_shared<IntroPlayerLog>();
    log->failCreate = true;
    IntroController controller(fakeIntroPlayers(log), folder.path(), Fast);
    Recorder r;
    QObject context;
    record(controller, r, log, &context);
    r.clock.start();
    controller.start();
    ASSERT_TRUE(waitFor([&] { return r.steps.contains("finished"); }, 30s));
    EXPECT_EQ(r.steps, AllSteps);
    EXPECT_EQ(controller.sound().player(), nullptr);
}

// Enter, Escape and the remote's Back end the intro at once by the timer's own end: the end
// said once, the account choice once, the sound stopped; the waits left never fire. Other keys
// do nothing.
TEST(IntroController, TheRemotesKeysEndItEarlyByTheSameEnd)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool skips;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},  {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Escape, Qt::NoModifier, true},  {Qt::Key_Back, Qt::NoModifier, true},
        {Qt::Key_Up, Qt::NoModifier, false},     {Qt::Key_Space, Qt::NoModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        constexpr double Scale = 0.5; // slow enough that the key comes before the end
        RecordedIntro intro(Scale);
        IntroController &controller = intro.controller;
        Recorder &r = intro.r;
        const std::shared_ptr<IntroPlayerLog> &log = intro.log;
        InstalledRouteLog &routes = intro.routes;
        controller.start();
        ASSERT_TRUE(waitFor([&] { return r.steps.contains("stars"); }, 30s));
        const QStringList shown = r.steps;

        EXPECT_EQ(controller.onIntroKey(c.key, int(c.modifiers)), c.skips);
        if (!c.skips) {
            EXPECT_FALSE(controller.ended());
            EXPECT_TRUE(routes.log->replaced.isEmpty());
            continue;
        }
        EXPECT_TRUE(controller.ended());
        EXPECT_EQ(r.steps, shown + QStringList{"finished"});
        ASSERT_EQ(routes.log->replaced.size(), 1);
        EXPECT_EQ(routes.log->replaced.first().id, RouteId::ChooseAccount);
        EXPECT_EQ(routes.log->replaced.first().fadeInMs, 700);
        EXPECT_EQ(log->disposed, 1) << "the sound stops with the picture";
        controller.skip(); // a second key
        // Past the time the next part would have come, had the key been ignored.
        const std::size_t next = std::min<std::size_t>(std::size_t(shown.size()), IntroController::stepDelaysMs().size() - 1);
        spinFor(std::chrono::milliseconds(int(IntroController::stepDelaysMs()[next] * Scale)) + 300ms);
        EXPECT_EQ(r.steps, shown + QStringList{"finished"});
        EXPECT_EQ(routes.log->replaced.size(), 1);
    }
}

// A key before the sound is rendered: the intro ends there and the sound never starts.
TEST(IntroController, SkippedWhileTheSoundRendersNeverPlaysIt)
{
    RecordedIntro intro;
    IntroController &controller = intro.controller;
    Recorder &r = intro.r;
    const std::shared_ptr<IntroPlayerLog> &log = intro.log;
    InstalledRouteLog &routes = intro.routes;
    controller.start();
    controller.skip();
    EXPECT_EQ(r.steps, QStringList{"finished"});
    spinFor(1500ms);
    EXPECT_EQ(r.steps, QStringList{"finished"});
    EXPECT_EQ(log->created, 0);
    EXPECT_EQ(routes.log->replaced.size(), 1);
}
