// The remote-style key handler in a real (offscreen) window: keys as the user presses them,
// checked against what the user sees (the current cell, the focused item, what is in view).

#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "core/state/statecontainer.h"

#include "support/namedobjects.h"
#include "support/waitfor.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A page with a corner button, a switch far right, a 3-column grid of 7 cells showing two rows at a time, a
// bottom button, and a scrolling form of one-line fields with a button beside the first.
const char *kPage = R"qml(
import QtQuick
import QtQuick.Controls
import Kelm.Core
Window {
    width: 900; height: 700; visible: true
    AppInput.enabled: true
    property int activations: 0
    property int holds: 0
    property int clicks: 0
    property var pageActions: []
    property var gridActions: []
    FocusScope {
        id: page; objectName: "page"; anchors.fill: parent; focus: true
        RemoteKeys.onAction: (event) => { pageActions.push(event.name); event.accepted = true }
        Button { objectName: "corner"; x: 200; y: 0; width: 60; height: 40; focusPolicy: Qt.StrongFocus }
        Switch { objectName: "toggle"; x: 800; y: 0; width: 80; height: 40; focusPolicy: Qt.StrongFocus }
        GridView {
            id: grid; objectName: "grid"
            x: 0; y: 60; width: 300; height: 200; cellWidth: 100; cellHeight: 100
            model: 7; focus: true; activeFocusOnTab: true; clip: true
            keyNavigationEnabled: false
            delegate: Rectangle { width: 100; height: 100; color: "grey" }
            RemoteKeys.holdInterval: 200
            RemoteKeys.onActivated: activations++
            RemoteKeys.onLongPressed: holds++
            RemoteKeys.onAction: (event) => { gridActions.push(event.name); event.accepted = event.name === "info" }
        }
        Button {
            objectName: "bottom"; x: 0; y: 280; width: 300; height: 40; focusPolicy: Qt.StrongFocus
            onClicked: clicks++
        }
        Flickable {
            id: form; objectName: "form"
            x: 400; y: 60; width: 300; height: 200; clip: true
            contentHeight: column.height
            Column {
                id: column; spacing: 10
                Row {
                    spacing: 10
                    TextField { objectName: "field0"; width: 200; height: 50; text: "abc" }
                    Button { objectName: "beside"; width: 60; height: 50; focusPolicy: Qt.StrongFocus }
                }
                Repeater {
                    model: 7
                    TextField { objectName: "field" + (index + 1); width: 200; height: 50 }
                }
            }
        }
    }
}
)qml";

struct RemoteKeysTest : ::testing::Test {
    void SetUp() override
    {
        load(kPage);
        grid = item("grid");
        ASSERT_TRUE(waitFor([&] { return grid->hasActiveFocus(); }));
    }
    void load(const char *qml)
    {
        container = std::make_unique<StateContainer>();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/remote_keys_test.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        engine.reset();
        container.reset();
    }

    static QQuickItem *find(QObject *from, const QString &name) { return findNamedItem(from, name); }
    QQuickItem *item(const char *name) { return find(window.get(), QString::fromLatin1(name)); }
    QQuickItem *focused() { return window->activeFocusItem(); }
    bool focusIsIn(const char *name)
    {
        QQuickItem *target = item(name);
        for (QQuickItem *i = focused(); i; i = i->parentItem())
            if (i == target)
                return true;
        return false;
    }
    int current() { return grid->property("currentIndex").toInt(); }
    int count(const char *property) { return window->property(property).toInt(); }
    QStringList list(const char *property) { return window->property(property).toStringList(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(window.get(), k, m); }
    // A key that types no character (QTest cannot click those on a window).
    void press(Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        QKeyEvent down(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(window.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, k, m);
        QCoreApplication::sendEvent(window.get(), &up);
    }
    void send(QEvent::Type type, Qt::Key k, bool autoRepeat = false)
    {
        QKeyEvent event(type, k, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    // Whether `inner` lies wholly inside the visible part of `viewport`.
    static bool inView(QQuickItem *inner, QQuickItem *viewport)
    {
        const QRectF r = inner->mapRectToItem(viewport, QRectF(0, 0, inner->width(), inner->height()));
        return r.top() >= -0.5 && r.bottom() <= viewport->height() + 0.5 && r.left() >= -0.5
               && r.right() <= viewport->width() + 0.5;
    }

    std::unique_ptr<StateContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *grid = nullptr;
};

TEST_F(RemoteKeysTest, ArrowsMoveTheCurrentCellAndKeepItInView)
{
    const struct {
        Qt::Key key;
        int current;
    } steps[] = {
        {Qt::Key_Right, 1}, {Qt::Key_Down, 4},
        {Qt::Key_Down, 6}, // nothing straight below: the nearest cell of the last row
        {Qt::Key_Up, 3},    {Qt::Key_Right, 4}, {Qt::Key_Up, 1},
    };
    for (const auto &s : steps) {
        key(s.key);
        EXPECT_EQ(current(), s.current) << "after key " << std::hex << s.key;
        auto *cell = grid->property("currentItem").value<QQuickItem *>();
        ASSERT_TRUE(cell);
        EXPECT_TRUE(inView(cell, grid)) << "cell " << current() << " is out of view";
        EXPECT_TRUE(grid->hasActiveFocus());
    }
}

TEST_F(RemoteKeysTest, LeavingTheGridGoesToTheNearestItemThatWay)
{
    key(Qt::Key_Up); // top row: the corner button, although not in the grid's column
    EXPECT_TRUE(focusIsIn("corner"));
    key(Qt::Key_Down); // back to the grid, on the cell it had
    EXPECT_TRUE(grid->hasActiveFocus());
    EXPECT_EQ(current(), 0);
    key(Qt::Key_Left); // nothing left of the first column: the focus stays
    EXPECT_TRUE(grid->hasActiveFocus());

    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(current(), 6);
    key(Qt::Key_Down); // the last row: on to the button below
    EXPECT_TRUE(focusIsIn("bottom"));
    key(Qt::Key_Down); // nothing below the bottom button
    EXPECT_TRUE(focusIsIn("bottom"));
    key(Qt::Key_Up);
    EXPECT_TRUE(grid->hasActiveFocus());
}

TEST_F(RemoteKeysTest, SelectIsATapAndAHeldSelectALongPress)
{
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return count("activations") == 1; }));
    EXPECT_EQ(count("holds"), 0);

    // Held past the hold interval: a long press, and its release is no tap.
    send(QEvent::KeyPress, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return count("holds") == 1; }));
    send(QEvent::KeyPress, Qt::Key_Return, true); // the keyboard's own repeats change nothing
    send(QEvent::KeyRelease, Qt::Key_Return);
    spinFor(150ms);
    EXPECT_EQ(count("activations"), 1);
    EXPECT_EQ(count("holds"), 1);

    // A held key that arrives as release/press pairs is one press: one long press, no tap.
    send(QEvent::KeyPress, Qt::Key_Return);
    for (int i = 0; i < 5; ++i) {
        send(QEvent::KeyRelease, Qt::Key_Return);
        send(QEvent::KeyPress, Qt::Key_Return);
    }
    ASSERT_TRUE(waitFor([&] { return count("holds") == 2; }));
    send(QEvent::KeyRelease, Qt::Key_Return);
    spinFor(150ms);
    EXPECT_EQ(count("activations"), 1);
    EXPECT_EQ(count("holds"), 2);

    // Menu is the long press at once.
    key(Qt::Key_Menu);
    EXPECT_EQ(count("holds"), 3);
}

TEST_F(RemoteKeysTest, KeysFollowTheMapping)
{
    KeyMapping mapping = defaultKeyBindings();
    mapping[AppAction::select] = {119, QStringLiteral("W")};
    mapping[AppAction::down] = {LogicalKey::channelDown, QStringLiteral("Channel Down")};
    container->get(keyMappingProvider).publish(mapping);

    key(Qt::Key_Return); // no longer bound: nothing
    key(Qt::Key_Down);
    spinFor(150ms);
    EXPECT_EQ(count("activations"), 0);
    EXPECT_EQ(current(), 0);

    press(Qt::Key_ChannelDown);
    EXPECT_EQ(current(), 3);
    key(Qt::Key_W);
    ASSERT_TRUE(waitFor([&] { return count("activations") == 1; }));
    // A bound key with a modifier is another shortcut.
    press(Qt::Key_ChannelDown, Qt::ControlModifier);
    EXPECT_EQ(current(), 3);

    // In a text field a bound character key types its character; the field keeps the focus.
    auto *field = item("field0");
    field->forceActiveFocus();
    key(Qt::Key_W);
    spinFor(150ms);
    EXPECT_EQ(field->property("text").toString(), "abcw");
    EXPECT_TRUE(focusIsIn("field0"));
    EXPECT_EQ(count("activations"), 1);
}

TEST_F(RemoteKeysTest, BoundMouseButtonsRaiseScreenActionsOnly)
{
    KeyMapping mapping = defaultKeyBindings();
    mapping[AppAction::info] = {MouseCode::secondaryButton, QStringLiteral("Clic Droit")};
    mapping[AppAction::down] = {MouseCode::middleButton, QStringLiteral("Clic Molette")};
    container->get(keyMappingProvider).publish(mapping);
    const auto click = [&](Qt::MouseButton button) {
        QTest::mouseClick(window.get(), button, {}, QPoint(850, 650));
        spinFor(50ms);
    };
    click(Qt::RightButton); // info, at the focused grid, which answers it
    EXPECT_EQ(list("gridActions"), QStringList{"info"});
    click(Qt::MiddleButton); // a mouse-bound arrow means nothing app-wide
    click(Qt::LeftButton);
    click(Qt::ForwardButton); // bound to nothing
    EXPECT_EQ(list("gridActions"), QStringList{"info"});
    EXPECT_TRUE(list("pageActions").isEmpty());
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(grid->hasActiveFocus());
}

TEST_F(RemoteKeysTest, ScreenActionsGoToTheNearestHandlerThatAnswers)
{
    key(Qt::Key_F1); // info: the grid answers it
    key(Qt::Key_Escape); // back: the grid lets it pass, the page answers
    EXPECT_EQ(list("gridActions"), (QStringList{"info", "back"}));
    EXPECT_EQ(list("pageActions"), QStringList{"back"});

    // The wheel is bound to the page actions; the pointer event still reaches the items.
    QWheelEvent wheel(QPointF(800, 600), QPointF(800, 600), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.get(), &wheel);
    EXPECT_EQ(list("pageActions"), (QStringList{"back", "pageUp"}));

    // A focused button without a handler of its own is pressed by select.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_TRUE(focusIsIn("bottom"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return count("clicks") == 1; }));
}

TEST_F(RemoteKeysTest, AButtonIsPressedByTheKeyBoundToSelectOnly)
{
    auto *toggle = item("toggle");
    item("bottom")->forceActiveFocus();
    // Space is bound to playPause: the focused button does not press itself, the request goes
    // to the page.
    key(Qt::Key_Space);
    spinFor(150ms);
    EXPECT_EQ(count("clicks"), 0);
    EXPECT_EQ(list("pageActions"), QStringList{"playPause"});

    // Bound to select (and playPause moved away: of two bindings of a key the later one would
    // win app-wide), Space presses it like Enter did.
    container->get(keyMappingProvider).setKeyBinding(AppAction::select, LogicalKey::space);
    container->get(keyMappingProvider).setKeyBinding(AppAction::playPause, 112);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return count("clicks") == 1; }));
    key(Qt::Key_Return); // no longer bound
    spinFor(150ms);
    EXPECT_EQ(count("clicks"), 1);

    // A switch changes its state on select, as on a click.
    toggle->forceActiveFocus();
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return toggle->property("checked").toBool(); }));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !toggle->property("checked").toBool(); }));
}

TEST_F(RemoteKeysTest, TextFieldsKeepTheCursorKeysInsideTheText)
{
    item("field0")->forceActiveFocus();
    auto *field = item("field0");
    ASSERT_EQ(field->property("cursorPosition").toInt(), 3);
    key(Qt::Key_Right); // at the end: to the button beside
    EXPECT_TRUE(focusIsIn("beside"));
    key(Qt::Key_Left);
    EXPECT_TRUE(focusIsIn("field0"));
    field->setProperty("cursorPosition", 2);
    key(Qt::Key_Left); // inside the text: the cursor moves, the focus stays
    EXPECT_TRUE(focusIsIn("field0"));
    EXPECT_EQ(field->property("cursorPosition").toInt(), 1);
    key(Qt::Key_Down); // up and down always leave a one-line field
    EXPECT_TRUE(focusIsIn("field1"));
    key(Qt::Key_Return); // select moves on to the next field
    EXPECT_TRUE(focusIsIn("field2"));
}

TEST_F(RemoteKeysTest, EveryFocusMoveScrollsTheFormToTheFocusedField)
{
    auto *form = item("form");
    item("field1")->forceActiveFocus();
    for (int i = 2; i <= 7; ++i) {
        key(Qt::Key_Down);
        const QString name = QStringLiteral("field%1").arg(i);
        ASSERT_TRUE(focusIsIn(qPrintable(name))) << name.toStdString();
        EXPECT_TRUE(inView(item(qPrintable(name)), form)) << name.toStdString() << " is out of view";
    }
    EXPECT_GT(form->property("contentY").toReal(), 0);
    // Focus given any other way (a click, the tab chain, a screen's own call) scrolls too.
    item("field0")->forceActiveFocus();
    EXPECT_TRUE(inView(item("field0"), form));
}

TEST_F(RemoteKeysTest, TabAndShiftTabWalkTheWholeChain)
{
    QList<QQuickItem *> forward;
    for (int i = 0; i < 15; ++i) {
        key(Qt::Key_Tab);
        if (!forward.contains(focused()))
            forward << focused();
    }
    // corner, switch, grid, bottom, eight fields and the button beside: every one is reached.
    EXPECT_EQ(forward.size(), 13);
    QList<QQuickItem *> backward;
    for (int i = 0; i < 15; ++i) {
        key(Qt::Key_Tab, Qt::ShiftModifier);
        if (!backward.contains(focused()))
            backward << focused();
    }
    EXPECT_EQ(backward.size(), 13);
}

// A column of 60 entries that take the focus themselves, 5 in view at a time, under a button
// and over a bar, beside a body under a folded banner: a sidebar's list beside a home body.
const char *kColumn = R"qml(
import QtQuick
import Kelm.Core
Window {
    width: 600; height: 400; visible: true
    FocusScope {
        anchors.fill: parent; focus: true
        RemoteKeys.enabled: true
        Item { objectName: "toggle"; activeFocusOnTab: true; width: 200; height: 40 }
        ListView {
            id: entries; objectName: "entries"
            y: 50; width: 200; height: 200; clip: true
            model: 60; focus: true; activeFocusOnTab: true
            keyNavigationEnabled: false
            RemoteKeys.enabled: true
            delegate: Item {
                required property int index
                objectName: "entry" + index
                width: 200; height: 40
                activeFocusOnTab: false
                focus: ListView.isCurrentItem
                RemoteKeys.movesFocus: false
            }
        }
        Item { objectName: "bar"; activeFocusOnTab: true; y: 260; width: 200; height: 40 }
        Item { objectName: "body"; activeFocusOnTab: true; x: 300; y: 150; width: 200; height: 80 }
        // A banner folded to no height above the body: its button is not shown.
        Item {
            x: 300; y: 100; width: 200; height: 0; clip: true
            Item { objectName: "foldedButton"; activeFocusOnTab: true; width: 200; height: 40 }
        }
    }
}
)qml";

struct FocusingCellsTest : RemoteKeysTest {
    void SetUp() override
    {
        load(kColumn);
        entries = item("entries");
        ASSERT_TRUE(waitFor([&] { return focused() && focused()->objectName() == QLatin1String("entry0"); }));
    }
    QString focusedName() { return focused() ? focused()->objectName() : QString(); }
    int current() { return entries->property("currentIndex").toInt(); }
    QQuickItem *entries = nullptr;
};

TEST_F(FocusingCellsTest, UpAndDownWalkEveryEntryInOrderAndScrollTheList)
{
    // Focus given another way (a click, a screen coming back) moves the current entry with it.
    QQuickItem *third = item("entry3");
    ASSERT_TRUE(third);
    third->forceActiveFocus();
    EXPECT_EQ(current(), 3);

    // Down meets every entry after it once, in order, far beyond the five built at first.
    QStringList met;
    for (int i = 0; i < 56; ++i) {
        key(Qt::Key_Down);
        met << focusedName();
        ASSERT_TRUE(focused());
        EXPECT_TRUE(inView(focused(), entries)) << focusedName().toStdString() << " is out of view";
    }
    QStringList expected;
    for (int i = 4; i < 60; ++i)
        expected << QStringLiteral("entry%1").arg(i);
    EXPECT_EQ(met, expected);
    EXPECT_EQ(current(), 59);

    // Past the last entry: the bar below; and back up, on the entry it left.
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("bar"));
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("entry59"));

    // Up from the first entry leaves the list for the button above it.
    entries->setProperty("currentIndex", 0);
    ASSERT_EQ(focusedName(), QStringLiteral("entry0"));
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("toggle"));
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("entry0"));
}

TEST_F(FocusingCellsTest, TheListIsOneStopForTheMovesAroundIt)
{
    // From the body, left goes to the list as a whole: to its current entry, not to the
    // entries that happen to lie beside the body.
    entries->setProperty("currentIndex", 1);
    item("body")->forceActiveFocus();
    key(Qt::Key_Left);
    EXPECT_EQ(focusedName(), QStringLiteral("entry1"));
    // Sideways inside a one-column list: nothing there, the focus stays.
    key(Qt::Key_Left);
    EXPECT_EQ(focusedName(), QStringLiteral("entry1"));

    // Up from the body passes over the folded banner's button to what is shown.
    item("body")->forceActiveFocus();
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("entry1"));
}

// A body holding one tile, beside a sidebar whose entries lie lower down and to the left: a
// home whose only row has one poster.
const char *kLoneTile = R"qml(
import QtQuick
import Kelm.Core
Window {
    width: 600; height: 400; visible: true
    property bool keeps: false
    FocusScope {
        anchors.fill: parent; focus: true
        RemoteKeys.enabled: true
        Item { id: header; objectName: "header"; activeFocusOnTab: true; x: 250; width: 300; height: 40 }
        Column {
            y: 100
            Repeater {
                model: 4
                Item { objectName: "entry" + index; activeFocusOnTab: true; width: 200; height: 60 }
            }
        }
        FocusScope {
            objectName: "body"; x: 250; y: 50; width: 350; height: 350; focus: true
            RemoteKeys.keepsMoves: keeps
            RemoteKeys.up: header
            Item { objectName: "tile"; activeFocusOnTab: true; focus: true; width: 100; height: 150 }
        }
    }
}
)qml";

// Down and right from the lone tile find nothing in the body: one that keeps its moves leaves the
// focus on the tile; one that does not lets it fall onto the nearest entry lying lower. Up still
// goes to the neighbour.
struct LoneTileTest : RemoteKeysTest {
    void SetUp() override {}
};

TEST_F(LoneTileTest, APartThatKeepsItsMovesIsLeftOnlyThroughItsNeighbours)
{
    const struct {
        bool keeps;
        Qt::Key key;
        const char *lands;
    } cases[] = {
        {true, Qt::Key_Down, "tile"},  {true, Qt::Key_Right, "tile"},  {true, Qt::Key_Up, "header"},
        {false, Qt::Key_Down, "entry2"}, {false, Qt::Key_Up, "header"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.keeps ? "keeps " : "") + c.lands);
        TearDown();
        load(kLoneTile);
        window->setProperty("keeps", c.keeps);
        ASSERT_TRUE(waitFor([&] { return focused() == item("tile"); }));
        key(c.key);
        EXPECT_EQ(focused() ? focused()->objectName() : QString(), QString::fromLatin1(c.lands));
    }
}

} // namespace
