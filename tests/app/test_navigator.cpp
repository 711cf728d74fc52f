/*
 * Checks how AppNavigator turns routes into screen addresses, keeps the stack of routes and
 * reports each change to the view through signals. No view runs here: signal spies stand in for
 * it, and a plain QObject handed to screenShown plays the screen. Tests call start first, then
 * push, replace, pop or finish, and compare the stack with what was signalled. Results of pushed
 * screens arrive through coroutines, so those tests wait for a flag instead of reading a return
 * value. The last test takes the path of QML screens, through the installed navigator.
 */
#include "composition/navigation/appnavigator.h"
#include "core/navigation/navigation.h"
#include "features/player/playercontroller.h"

#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

TEST(AppNavigator, EveryRouteHasItsScreenBuiltIntoTheProgram)
{
    EXPECT_EQ(AppNavigator::screenUrl(Routes::chooseAccount()),
              QUrl("qrc:/qt/qml/Kelm/Accounts/ChooseAccountScreen.qml"));
    EXPECT_EQ(AppNavigator::screenUrl(Routes::intro()), QUrl("qrc:/qt/qml/Kelm/Intro/IntroScreen.qml"));
    // The only item in the lists given to filmDetails below, so index 0 names it and index 1 is
    // already past the end.
    const ContentItemPtr film = makeContentItem(QStringLiteral("2"), QStringLiteral("Film"), std::nullopt,
                                                QStringLiteral("http://x/2"));
    // This list is kept by hand: a route added to the program is checked here only once it is
    // added to the array too.
    const Route routes[] = {Routes::intro(), Routes::chooseAccount(), Routes::home(), Routes::settings(SettingsTab::Update),
                            Routes::speedTest(), Routes::downloads(), Routes::schedules(),
                            Routes::multiView(),
                            Routes::zapping({makeContentItem(QStringLiteral("1"), QStringLiteral("TF1"), std::nullopt,
                                                             QStringLiteral("http://x/1"))}),
                            Routes::guide(),
                            Routes::guidePicker(makeContentItem(QStringLiteral("1"), QStringLiteral("TF1"),
                                                                std::nullopt, QStringLiteral("http://x/1"))),
                            Routes::catchup(makeContentItem(QStringLiteral("1"), QStringLiteral("TF1"), std::nullopt,
                                                            QStringLiteral("http://x/1"))),
                            Routes::search(), Routes::groupOrganizer(),
                            Routes::filmDetails({film}, 0), Routes::seriesDetail(film),
                            Routes::player({makeContentItem(QStringLiteral("1"), QStringLiteral("TF1"), std::nullopt,
                                                            QStringLiteral("http://x/1"))},
                                           0)};
    for (const Route &r : routes)
        EXPECT_FALSE(AppNavigator::screenUrl(r).isEmpty()) << routeName(r.id).toStdString();
    EXPECT_TRUE(AppNavigator::screenUrl(Route{RouteId(99), {}}).isEmpty()) << "no such screen";
    EXPECT_TRUE(AppNavigator::screenUrl(Routes::zapping({nullptr})).isEmpty()) << "zapping over nothing";
    EXPECT_TRUE(AppNavigator::screenUrl(Routes::catchup(nullptr)).isEmpty()) << "an archive of no channel";
    // Details of nothing are no screen.
    for (const Route &r : {Routes::filmDetails({film}, 1), Routes::filmDetails({nullptr}, 0), Routes::seriesDetail(nullptr)})
        EXPECT_TRUE(AppNavigator::screenUrl(r).isEmpty()) << routeName(r.id).toStdString();
}

TEST(AppNavigator, KeepsTheRouteStackAndTellsTheView)
{
    AppNavigator nav(nullptr);
    // A spy records only what is emitted after it is built, so all four come before start. The
    // single push counted further down also shows that start emits no pushRequested; the first
    // screen is given by firstScreenUrl instead.
    QSignalSpy pushed(&nav, &AppNavigator::pushRequested);
    QSignalSpy replaced(&nav, &AppNavigator::replaceRequested);
    QSignalSpy replacedAll(&nav, &AppNavigator::replaceAllRequested);
    QSignalSpy popped(&nav, &AppNavigator::popRequested);
    EXPECT_TRUE(nav.firstScreenUrl().isEmpty());
    nav.start(Routes::intro());
    EXPECT_EQ(nav.firstScreenUrl(), QUrl("qrc:/qt/qml/Kelm/Intro/IntroScreen.qml"));

    nav.replace(Routes::chooseAccount().fadingIn(700)); // the intro gives way
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.currentScreen(), "Kelm.Accounts/ChooseAccountScreen");
    // An assertion that stops the test, because reading at(0) of an empty spy would be out of
    // range.
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(0).toUrl(), QUrl("qrc:/qt/qml/Kelm/Accounts/ChooseAccountScreen.qml"));
    // Argument 0 of the signal is the address and argument 2 the fade in milliseconds.
    EXPECT_EQ(replaced.at(0).at(2).toInt(), 700) << "the view is told to fade";
    nav.replace(Routes::chooseAccount());
    EXPECT_EQ(replaced.at(1).at(2).toInt(), 0) << "no fade unless asked";
    EXPECT_EQ(nav.firstScreenUrl(), QUrl("qrc:/qt/qml/Kelm/Accounts/ChooseAccountScreen.qml")) << "the first route now";

    nav.push(Routes::settings(SettingsTab::Update));
    EXPECT_EQ(nav.depth(), 2);
    ASSERT_EQ(pushed.count(), 1);
    // SettingsTab::Update reaches the screen as the plain number 6, so renumbering the tabs fails
    // here.
    EXPECT_EQ(pushed.at(0).at(1).toMap().value("initialTab").toInt(), 6) << "the screen gets its properties";

    nav.push(Routes::player({}, 0)); // refused: the stack stays as it was
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(pushed.count(), 1);

    nav.pop();
    nav.pop(); // the first screen is never popped
    EXPECT_EQ(nav.depth(), 1);
    // Two pops but one signal: the refused one must not reach the view, or it would drop a screen
    // that the stack still holds.
    EXPECT_EQ(popped.count(), 1);
    EXPECT_EQ(nav.currentScreen(), "Kelm.Accounts/ChooseAccountScreen");

    nav.push(Routes::speedTest());
    nav.push(Routes::speedTest());
    nav.replaceAll(Routes::chooseAccount()); // "change profile": every route goes
    EXPECT_EQ(nav.depth(), 1);
    // One signal stands for the whole change, however many routes go.
    EXPECT_EQ(replacedAll.count(), 1);
    EXPECT_EQ(nav.routes(), QList<Route>{Routes::chooseAccount()});
}

TEST(AppNavigator, MessagesShowForFourSecondsAndTheLatestWins)
{
    AppNavigator nav(nullptr);
    EXPECT_FALSE(nav.messageVisible());
    nav.showMessage("Sauvegardé", MessageKind::Success);
    // Shown while the first message is still up, so it must replace both the text and the kind
    // rather than queue behind it.
    nav.showMessage("Error: Exception: disque plein", MessageKind::Error);
    EXPECT_TRUE(nav.messageVisible());
    EXPECT_EQ(nav.messageText(), "Error: Exception: disque plein");
    EXPECT_EQ(nav.messageKind(), int(MessageKind::Error));
    nav.dismissMessage();
    EXPECT_FALSE(nav.messageVisible());

    nav.showMessage("Info", MessageKind::Info);
    // The clock starts just after the message, so it reads slightly less than the message's real
    // life. With a duration of 4000 ms the lower bound is 4000 * 95 / 100 = 3800 ms; the 10 s
    // below only keeps a message that never ends from hanging the test.
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(waitFor([&] { return !nav.messageVisible(); }, std::chrono::seconds(10)));
    // A coarse timer may end up to 5 % early.
    EXPECT_GE(shown.elapsed(), AppNavigator::messageDurationMs * 95 / 100);
}

TEST(AppNavigator, ThePlayerRoutePushesThePlayerScreenWithTheListAndIndex)
{
    AppNavigator nav(nullptr);
    nav.start(Routes::chooseAccount());
    QList<QVariantMap> pushed;
    QObject::connect(&nav, &AppNavigator::pushRequested, [&](const QUrl &, const QVariantMap &p) { pushed << p; });
    ContentList items{makeContentItem(QStringLiteral("1"), QStringLiteral("TF1"), std::nullopt, QStringLiteral("http://x/1")),
                      makeContentItem(QStringLiteral("2"), QStringLiteral("M6"), std::nullopt, QStringLiteral("http://x/2"))};
    nav.push(Routes::player(items, 1));
    ASSERT_EQ(nav.depth(), 2);
    EXPECT_EQ(nav.currentScreen(), "Kelm.Player/PlayerScreen");
    ASSERT_EQ(pushed.size(), 1);
    const ContentList given = pushed[0].value(QStringLiteral("playlist")).value<ContentList>();
    // QVariant gives an empty list when the property is absent or of another type; stopping here
    // keeps given[1] from reading past the end.
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[1]->name, "M6");
    EXPECT_EQ(pushed[0].value(QStringLiteral("startIndex")).toInt(), 1);

    // Nothing to play: no route, a message instead.
    nav.push(Routes::player({}, 0));
    // Index 2 is one past the end of the two items.
    nav.push(Routes::player(items, 2));
    nav.push(Routes::player({nullptr, nullptr}, 0)); // empty once the missing items are left out
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_TRUE(nav.messageVisible());
    EXPECT_EQ(nav.messageKind(), int(MessageKind::Error));
    EXPECT_EQ(nav.messageText(), "Error: Exception: nothing to play");
}

// What a screen pushed for its result answers, however it goes.
struct Awaited {
    // Kept apart from the value because no value is also an answer: done with an empty value means
    // the screen closed without a result, not done means it is still awaited.
    bool done = false;
    std::optional<QVariant> value;
};

// A QCoro task starts running when called and goes on after its returned Task is dropped, so
// callers ignore that. The shared pointer is taken by value so that the coroutine keeps its target
// alive even if the test has returned.
QCoro::Task<> awaitResult(QCoro::Task<std::optional<QVariant>> task, std::shared_ptr<Awaited> out)
{
    std::optional<QVariant> value = co_await std::move(task);
    out->value = std::move(value);
    out->done = true;
}

struct PushedForResult {
    std::shared_ptr<Awaited> result = std::make_shared<Awaited>();
    std::unique_ptr<QObject> screen = std::make_unique<QObject>();
    // Owned by the screen and declared after it, since its initialiser needs the screen to exist.
    // The pointer dangles once the screen is reset.
    QObject *control = new QObject(screen.get()); // an object inside the screen, as a controller is

    PushedForResult(AppNavigator &nav, Route route)
    {
        // The push comes first, so that the route is on the stack when screenShown names its
        // object. That call is how the navigator learns which object belongs to the route, which
        // both finish and the destroyed case rely on.
        awaitResult(nav.pushForResult(std::move(route)), result);
        nav.screenShown(screen.get()); // as the root's view does
    }
    bool answered() { return waitFor([&] { return result->done; }); }
};

TEST(AppNavigator, AScreenPushedForItsResultAnswersItsValueOrNoneHoweverItGoes)
{
    // Four ways for a screen to go without giving a value. The last one never calls the navigator,
    // which has to notice the end of the screen object by itself.
    const std::vector<std::pair<const char *, std::function<void(AppNavigator &, PushedForResult &)>>> endings = {
        {"back", [](AppNavigator &nav, PushedForResult &) { nav.pop(); }},
        {"replaced", [](AppNavigator &nav, PushedForResult &) { nav.replace(Routes::speedTest()); }},
        {"replaceAll", [](AppNavigator &nav, PushedForResult &) { nav.replaceAll(Routes::chooseAccount()); }},
        {"destroyed", [](AppNavigator &, PushedForResult &p) { p.screen.reset(); }},
    };
    for (const auto &[name, end] : endings) {
        SCOPED_TRACE(name);
        AppNavigator nav(nullptr);
        nav.start(Routes::chooseAccount());
        PushedForResult pushed(nav, Routes::settings(SettingsTab::Security));
        EXPECT_EQ(nav.depth(), 2);
        // Leaves time for a wrong early answer to arrive before the flag is checked.
        spinFor(std::chrono::milliseconds(20));
        EXPECT_FALSE(pushed.result->done) << "waits while the screen shows";
        end(nav, pushed);
        ASSERT_TRUE(pushed.answered());
        EXPECT_FALSE(pushed.result->value.has_value());
    }

    // Finished with a value by something inside the screen: the value, and the screen closes.
    AppNavigator nav(nullptr);
    nav.start(Routes::chooseAccount());
    QSignalSpy popped(&nav, &AppNavigator::popRequested);
    PushedForResult pushed(nav, Routes::settings(SettingsTab::Security));
    nav.finish(pushed.control, 42);
    ASSERT_TRUE(pushed.answered());
    // An empty optional never equals a QVariant, so this checks both that a value came and that it
    // is 42.
    EXPECT_EQ(pushed.result->value, QVariant(42));
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(popped.count(), 1);

    // A screen that is not on top cannot finish; once on top again it can.
    PushedForResult below(nav, Routes::settings(SettingsTab::Security));
    nav.push(Routes::speedTest());
    QObject other;
    // Three calls that must be ignored: from inside a covered screen, from an object in no screen,
    // and from null. The depth of 3 is the account choice, the settings and the speed test.
    nav.finish(below.control, 1);
    nav.finish(&other, 1);
    nav.finish(nullptr, 1);
    spinFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(below.result->done);
    EXPECT_EQ(nav.depth(), 3);
    nav.pop();
    // The answer must be this text, which also shows that the 1 offered while the screen was
    // covered was dropped and not kept for later.
    nav.finish(below.control, QStringLiteral("TF1"));
    ASSERT_TRUE(below.answered());
    EXPECT_EQ(below.result->value, QVariant(QStringLiteral("TF1")));
}

TEST(AppNavigator, NoScreenNoNavigatorNoWait)
{
    // A route that cannot be shown answers at once.
    auto refused = std::make_shared<Awaited>();
    {
        AppNavigator nav(nullptr);
        nav.start(Routes::chooseAccount());
        awaitResult(nav.pushForResult(Routes::player({}, 0)), refused);
        // Waits inside the block, while the navigator still lives, so the answer cannot come from
        // its destruction.
        ASSERT_TRUE(waitFor([&] { return refused->done; }));
        EXPECT_FALSE(refused->value.has_value());
        EXPECT_EQ(nav.depth(), 1);
    }
    // The navigator going away answers whoever still waits.
    auto waiting = std::make_shared<Awaited>();
    {
        AppNavigator nav(nullptr);
        nav.start(Routes::chooseAccount());
        // No screenShown follows, so the wait has to end even for a route whose screen object was
        // never named. The Awaited lies outside the block because it is read after the navigator
        // is gone.
        awaitResult(nav.pushForResult(Routes::speedTest()), waiting);
    }
    ASSERT_TRUE(waitFor([&] { return waiting->done; }));
    EXPECT_FALSE(waiting->value.has_value());
}

TEST(AppNavigator, QmlScreensNavigateByRoutesOnly)
{
    auto nav = std::make_shared<AppNavigator>(nullptr);
    // Navigation and QmlRoutes are built without a navigator; their calls reach the one installed
    // here.
    installNavigator(nav);
    nav->start(Routes::chooseAccount());
    Navigation qml;
    QmlRoutes routes;
    qml.push(routes.settings(int(SettingsTab::Update)));
    EXPECT_EQ(nav->routes().constLast(), Routes::settings(SettingsTab::Update));
    qml.push(routes.settings(42)); // outside the tab bar: the nearest tab
    EXPECT_EQ(nav->routes().constLast(), Routes::settings(SettingsTab::Update));
    qml.push(QVariant(QStringLiteral("Kelm.Settings/SettingsScreen"))); // no route: refused
    qml.replaceAll(QVariant());
    // The account choice plus two equal settings routes: pushing the same route twice stacks it
    // twice, and the two refused calls neither add nor clear anything.
    EXPECT_EQ(nav->depth(), 3);

    auto result = std::make_shared<Awaited>();
    QObject screen;
    awaitResult(nav->pushForResult(routes.speedTest().value<Route>()), result);
    nav->screenShown(&screen);
    qml.finish(&screen, QStringLiteral("done"));
    // Uninstalled before the next assertion, which may leave the test early and would otherwise
    // leave this navigator installed for later tests. The local pointer keeps it alive for the
    // checks below.
    installNavigator(nullptr);
    ASSERT_TRUE(waitFor([&] { return result->done; }));
    EXPECT_EQ(result->value, QVariant(QStringLiteral("done")));
    // The speed test made it 4 and finish took that route off again.
    EXPECT_EQ(nav->depth(), 3);
}

} // namespace
