#include "composition/navigation/appnavigator.h"
#include "playback/player/playercontroller.h"

#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

Route route(const char *module, const char *screen)
{
    return {QString::fromLatin1(module), QString::fromLatin1(screen), {}};
}

TEST(AppNavigator, ScreensAreFoundByModuleAndTypeName)
{
    EXPECT_EQ(AppNavigator::screenUrl(route("Kelm.Core", "ChooseAccountScreen")),
              QUrl("qrc:/qt/qml/Kelm/Core/ChooseAccountScreen.qml"));
    EXPECT_EQ(AppNavigator::screenUrl(route("Kelm.Shell", "IntroScreen")),
              QUrl("qrc:/qt/qml/Kelm/Shell/IntroScreen.qml"));
    const Route refused[] = {
        route("Kelm.Core", "NoSuchScreen"),       // not built into the program
        route("Kelm.Core", "../App/AppRoot"),     // names, never paths
        route("Kelm/Core", "ChooseAccountScreen"),
        route("Kelm.Core", "chooseAccountScreen"),
        route("", "ChooseAccountScreen"),
        route("Kelm.Core", ""),
    };
    for (const Route &r : refused)
        EXPECT_TRUE(AppNavigator::screenUrl(r).isEmpty()) << r.module.toStdString() << " " << r.screen.toStdString();
}

TEST(AppNavigator, KeepsTheRouteStackAndTellsTheView)
{
    AppNavigator nav(nullptr);
    QSignalSpy pushed(&nav, &AppNavigator::pushRequested);
    QSignalSpy replaced(&nav, &AppNavigator::replaceRequested);
    QSignalSpy replacedAll(&nav, &AppNavigator::replaceAllRequested);
    QSignalSpy popped(&nav, &AppNavigator::popRequested);
    EXPECT_TRUE(nav.firstScreenUrl().isEmpty());
    nav.start(route("Kelm.Shell", "IntroScreen"));
    EXPECT_EQ(nav.firstScreenUrl(), QUrl("qrc:/qt/qml/Kelm/Shell/IntroScreen.qml"));

    Route fading = route("Kelm.Core", "ChooseAccountScreen");
    fading.fadeInMs = 700;
    nav.replace(fading); // the intro gives way
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.currentScreen(), "Kelm.Core/ChooseAccountScreen");
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(0).toUrl(), QUrl("qrc:/qt/qml/Kelm/Core/ChooseAccountScreen.qml"));
    EXPECT_EQ(replaced.at(0).at(2).toInt(), 700) << "the view is told to fade";
    nav.replace(route("Kelm.Core", "ChooseAccountScreen"));
    EXPECT_EQ(replaced.at(1).at(2).toInt(), 0) << "no fade unless asked";
    EXPECT_EQ(nav.firstScreenUrl(), QUrl("qrc:/qt/qml/Kelm/Core/ChooseAccountScreen.qml")) << "the first route now";

    nav.push({"Kelm.Shell", "SpeedTestScreen", {{"shade", 2}}});
    EXPECT_EQ(nav.depth(), 2);
    ASSERT_EQ(pushed.count(), 1);
    EXPECT_EQ(pushed.at(0).at(1).toMap().value("shade").toInt(), 2) << "the screen gets its properties";

    nav.push(route("Kelm.Core", "NoSuchScreen")); // refused: the stack stays as it was
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(pushed.count(), 1);

    nav.pop();
    nav.pop(); // the first screen is never popped
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(popped.count(), 1);
    EXPECT_EQ(nav.currentScreen(), "Kelm.Core/ChooseAccountScreen");

    nav.push(route("Kelm.Shell", "SpeedTestScreen"));
    nav.push(route("Kelm.Shell", "SpeedTestScreen"));
    nav.replaceAll(route("Kelm.Core", "ChooseAccountScreen")); // "change profile": every route goes
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(replacedAll.count(), 1);
}

TEST(AppNavigator, MessagesShowForFourSecondsAndTheLatestWins)
{
    AppNavigator nav(nullptr);
    EXPECT_FALSE(nav.messageVisible());
    nav.showMessage("Sauvegardé", MessageKind::Success);
    nav.showMessage("Error: Exception: disque plein", MessageKind::Error);
    EXPECT_TRUE(nav.messageVisible());
    EXPECT_EQ(nav.messageText(), "Error: Exception: disque plein");
    EXPECT_EQ(nav.messageKind(), int(MessageKind::Error));
    nav.dismissMessage();
    EXPECT_FALSE(nav.messageVisible());

    nav.showMessage("Info", MessageKind::Info);
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(waitFor([&] { return !nav.messageVisible(); }, std::chrono::seconds(10)));
    // A coarse timer may end up to 5 % early.
    EXPECT_GE(shown.elapsed(), AppNavigator::messageDurationMs * 95 / 100);
}

TEST(AppNavigator, OpeningThePlayerPushesThePlayerScreenWithTheListAndIndex)
{
    AppNavigator nav(nullptr);
    nav.start(Route{QStringLiteral("Kelm.Core"), QStringLiteral("ChooseAccountScreen"), {}});
    QList<QVariantMap> pushed;
    QObject::connect(&nav, &AppNavigator::pushRequested, [&](const QUrl &, const QVariantMap &p) { pushed << p; });
    ContentList items{makeContentItem(QStringLiteral("1"), QStringLiteral("TF1"), std::nullopt, QStringLiteral("http://x/1")),
                      makeContentItem(QStringLiteral("2"), QStringLiteral("M6"), std::nullopt, QStringLiteral("http://x/2"))};
    nav.openPlayer(items, 1);
    ASSERT_EQ(nav.depth(), 2);
    EXPECT_EQ(nav.currentScreen(), "Kelm.Playback/PlayerScreen");
    ASSERT_EQ(pushed.size(), 1);
    const ContentList given = pushed[0].value(QStringLiteral("playlist")).value<ContentList>();
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[1]->name, "M6");
    EXPECT_EQ(pushed[0].value(QStringLiteral("startIndex")).toInt(), 1);

    // Nothing to play: no route, a message instead.
    nav.openPlayer({}, 0);
    nav.openPlayer(items, 2);
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_TRUE(nav.messageVisible());
    EXPECT_EQ(nav.messageKind(), int(MessageKind::Error));
}

} // namespace
