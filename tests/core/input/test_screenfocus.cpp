// The keyboard following the screens of a StackView, in a real (offscreen) window: a screen
// shown takes the keys at once, a screen shown again gets them back where they were.

#include "support/namedobjects.h"
#include "support/waitfor.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace kelm::test;

namespace {

// A home screen with a first control, a shelf of one entry over a bar, and far right a button;
// a settings screen whose tab bar holds its focus; a player that takes the keys on its root;
// and a modal dialog.
const char *kStack = R"qml(
import QtQuick
import QtQuick.Controls
import Kelm.Core
Window {
    width: 800; height: 600; visible: true
    function open(name) { stack.push(name === "settings" ? settings : player) }
    function back() { stack.pop() }
    StackView {
        id: stack; objectName: "stack"; anchors.fill: parent; focus: true
        initialItem: home
    }
    ScreenFocus { view: stack }
    // A modal dialog that takes the keys, as the accounts' loading dialog does.
    Popup {
        id: dialog; modal: true; focus: true; width: 200; height: 100
        Item { objectName: "dialogButton"; focus: true; activeFocusOnTab: true; width: 100; height: 40 }
    }
    function openDialog() { dialog.open() }
    function closeDialog() { dialog.close() }
    Component {
        id: home
        FocusScope {
            objectName: "home"
            Item { objectName: "first"; focus: true; activeFocusOnTab: true; x: 300; y: 20; width: 100; height: 40 }
            Item {
                objectName: "shelf"; y: 300; width: 200; height: 200
                Item { objectName: "shelfEntry"; activeFocusOnTab: true; y: 100; width: 200; height: 40 }
            }
            Item { objectName: "shelfBar"; activeFocusOnTab: true; y: 510; width: 200; height: 40 }
            Item { objectName: "farButton"; activeFocusOnTab: true; x: 700; y: 400; width: 60; height: 40 }
        }
    }
    Component {
        id: settings
        FocusScope {
            objectName: "settings"
            Item { objectName: "back"; activeFocusOnTab: true; width: 40; height: 40 }
            Item { objectName: "tabs"; focus: true; activeFocusOnTab: true; y: 60; width: 800; height: 60 }
        }
    }
    Component {
        id: player
        Item { objectName: "player"; focus: true }
    }
}
)qml";

struct ScreenFocusTest : ::testing::Test {
    void SetUp() override
    {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine.get());
        component.setData(kStack, QUrl(QStringLiteral("qrc:/screen_focus_test.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    static QQuickItem *find(QObject *from, const QString &name) { return findNamedItem(from, name); }
    QQuickItem *item(const char *name) { return find(window.get(), QString::fromLatin1(name)); }
    QString focused()
    {
        QQuickItem *f = window->activeFocusItem();
        return f ? f->objectName() : QStringLiteral("(nothing)");
    }
    ::testing::AssertionResult focusOn(const char *name)
    {
        if (waitFor([&] { return focused() == QLatin1String(name); }, std::chrono::seconds(5)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the focus is on " << focused().toStdString() << ", not " << name;
    }
    void open(const char *screen) { QMetaObject::invokeMethod(window.get(), "open", Q_ARG(QVariant, QString::fromLatin1(screen))); }
    void back() { QMetaObject::invokeMethod(window.get(), "back"); }
    // Screens leave with the style's transition: done once the stack holds only the home.
    ::testing::AssertionResult backHome()
    {
        back();
        return waitFor([&] { return item("stack")->property("depth").toInt() == 1 && !item("settings") && !item("player"); });
    }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(ScreenFocusTest, TheFirstScreenTakesTheKeysOnItsFirstControl)
{
    EXPECT_TRUE(focusOn("first"));
}

TEST_F(ScreenFocusTest, AScreenShownTakesTheKeysAndGivesThemBackWhereTheyWere)
{
    ASSERT_TRUE(focusOn("first"));
    item("shelfEntry")->forceActiveFocus(); // the user walked down to it
    open("settings");
    EXPECT_TRUE(focusOn("tabs")) << "the screen's own choice, at once";
    ASSERT_TRUE(backHome());
    EXPECT_TRUE(focusOn("shelfEntry")) << "back where it was, not on the home's first control";

    // A screen that takes the keys on its root keeps them there.
    open("player");
    EXPECT_TRUE(focusOn("player"));
    ASSERT_TRUE(backHome());
    EXPECT_TRUE(focusOn("shelfEntry"));
}

TEST_F(ScreenFocusTest, AnItemThatWentWhileCoveredGivesWayToTheNearestOne)
{
    ASSERT_TRUE(focusOn("first"));
    item("shelfEntry")->forceActiveFocus();
    open("settings");
    ASSERT_TRUE(focusOn("tabs"));
    item("shelf")->setVisible(false); // the shelf folded while the settings were open
    ASSERT_TRUE(backHome());
    EXPECT_TRUE(focusOn("shelfBar")) << "the nearest to where the entry was";

    item("shelf")->setVisible(true);
    item("shelfEntry")->forceActiveFocus();
    open("settings");
    ASSERT_TRUE(focusOn("tabs"));
    delete item("shelfEntry"); // gone altogether
    ASSERT_TRUE(backHome());
    EXPECT_TRUE(focusOn("shelfBar"));
}

TEST_F(ScreenFocusTest, ACoveredScreenThatTakesTheKeysGivesThemBackToTheScreenShown)
{
    ASSERT_TRUE(focusOn("first"));
    item("shelfEntry")->forceActiveFocus();
    open("player");
    ASSERT_TRUE(focusOn("player"));
    // The home's content changed under the player and its body asked for the keys.
    item("farButton")->forceActiveFocus();
    EXPECT_TRUE(focusOn("player")) << "a key must reach the screen shown";
    ASSERT_TRUE(backHome());
    EXPECT_TRUE(focusOn("shelfEntry")) << "where the user left the home, not where it reached for";
}

// As when accounts load under their modal dialog: the next screen comes while the dialog has
// the keys, then the dialog closes and hands them to the window's content, where no arrow
// leads anywhere. They go to the screen shown.
TEST_F(ScreenFocusTest, KeysThatFallAroundTheScreensGoToTheScreenShown)
{
    ASSERT_TRUE(focusOn("first"));
    QMetaObject::invokeMethod(window.get(), "openDialog");
    ASSERT_TRUE(focusOn("dialogButton"));
    open("settings");
    QMetaObject::invokeMethod(window.get(), "closeDialog");
    EXPECT_TRUE(focusOn("tabs"));
}

} // namespace
