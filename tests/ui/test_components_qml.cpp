// The small shared components as a user meets them: in a window, with pointer and keys.
#include "core/input/keymapping.h"
#include "core/state/statecontainer.h"
#include "support/qmlharness.h"

#include "support/waitfor.h"

#include <QColor>
#include <QVariantList>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Puts the body into the scene as it stands, so its braces must balance and its handlers can use
// the id scene. The report function turns null and undefined into a marker string, which lets a
// test see that a report came even when it carried no address. The item called elsewhere gives the
// focus a place to go.
QByteArray scene(const char *body)
{
    return QByteArray(R"qml(
import QtQuick
import Kelm.Ui
Item {
    id: scene
    width: 800; height: 600
    property int taps: 0
    property int longPresses: 0
    property var reports: []
    function report(url) { reports = reports.concat([url === null || url === undefined ? "<none>" : url]) }
    Item { objectName: "elsewhere"; x: 700; y: 500; width: 50; height: 50; activeFocusOnTab: true }
)qml") + body + "\n}\n";
}

// A missing property gives an invalid QColor, which equals none of the expected colours, so a
// misspelt name fails the comparison.
QColor colorOf(QObject *o, const char *name)
{
    return o->property(name).value<QColor>();
}

// A grouped property such as border.width.
QVariant grouped(QObject *o, const char *group, const char *name)
{
    // Reading a group gives an object, and the value is a property of that object. Without the
    // group the result is an invalid QVariant, which toInt() turns into 0 and value<QColor>() into
    // an invalid colour.
    auto *g = o->property(group).value<QObject *>();
    return g ? g->property(name) : QVariant();
}

} // namespace

TEST(CircleIconButton, IsARoundTintedButtonThatRunsItsActionOnClickAndEnter)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(R"qml(
        CircleIconButton { objectName: "button"; x: 20; y: 20; iconName: "delete"; color: "#F44336"
                           tooltip: "Supprimer"; onTapped: scene.taps++ })qml"))) << h.error().toStdString();
    QQuickItem *button = h.find("button");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->width(), button->height());
    EXPECT_GT(button->width(), 0);
    auto *icon = h.find("icon");
    ASSERT_TRUE(icon);
    // The icon is shown through a text property, so the name given in iconName has to come out as
    // some character there.
    EXPECT_FALSE(icon->property("text").toString().isEmpty());
    EXPECT_EQ(colorOf(icon, "color"), QColor("#F44336"));

    h.hover(button);
    EXPECT_TRUE(button->property("hovered").toBool());
    h.click(button);
    EXPECT_EQ(h.root()->property("taps").toInt(), 1);

    // Return and the keypad's Enter both stand for select, which acts on release.
    button->forceActiveFocus();
    // Each key's tap is waited for before the next key is sent, so the counts 2 and 3 each belong
    // to one press. The click above already made the first.
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return h.root()->property("taps").toInt() == 2; }));
    h.key(Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return h.root()->property("taps").toInt() == 3; }));
}

TEST(CloseBadge, ShowsTheCloseGlyphAndRunsItsAction)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(R"qml(
        CloseBadge { objectName: "badge"; x: 40; y: 40; onTapped: scene.taps++ })qml")))
        << h.error().toStdString();
    QQuickItem *badge = h.find("badge");
    ASSERT_TRUE(badge);
    EXPECT_LE(badge->width(), 32) << "a small badge";
    // The glyph is a single character from Unicode's private use area, so it has no readable form
    // and is compared by its code.
    EXPECT_EQ(h.find("icon")->property("text").toString(), QString(QChar(0xE5CD)));
    h.click(badge);
    EXPECT_EQ(h.root()->property("taps").toInt(), 1);
}

TEST(SectionCard, TakesTheFullWidthAndGrowsWithItsContent)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(R"qml(
        Column {
            width: 420
            SectionCard {
                objectName: "card"
                Rectangle { objectName: "child"; width: 100; height: 50; color: "red" }
                Rectangle { width: 100; height: 30; color: "blue" }
            }
        })qml"))) << h.error().toStdString();
    QQuickItem *card = h.find("card");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), 420);
    const qreal padding = card->property("padding").toReal();
    const qreal spacing = card->property("spacing").toReal();
    // Two children, one gap between them, and padding above and below. Padding and spacing are
    // read from the card, so the sum holds when they are restyled: with a padding of 10 and a
    // spacing of 5 it would be 50 + 5 + 30 + 20 = 105.
    EXPECT_EQ(card->height(), 50 + spacing + 30 + 2 * padding);
    QQuickItem *child = h.find("child");
    // Mapped into the card's coordinates, so the check holds however many items lie between the
    // card and its child.
    EXPECT_EQ(child->mapToItem(card, QPointF(0, 0)), QPointF(padding, padding));
}

// Loads one card and keeps pointers to the parts that the tests read. The pointers are null until
// load() has run, so each test calls it first, and they belong to the scene held by the harness.
class PosterCardTest : public ::testing::Test {
protected:
    // `item`: the card's item properties, e.g. `itemId: "m1"; name: "Heat"; logo: ""`.
    void load(const char *item, bool selected = false)
    {
        // The card's own properties come first, then the selection, then handlers that lead each
        // signal to a counter or to the list of reports. Only the height is given, as the width is
        // for the card to work out.
        const QByteArray body = QByteArray(R"qml(
            PosterCard { objectName: "card"; x: 100; y: 100; height: 195
                         )qml") + item + "; selected: " + (selected ? "true" : "false") + R"qml(
                         onTapped: scene.taps++; onLongPressed: scene.longPresses++
                         onHoverReported: (url) => scene.report(url) })qml";
        ASSERT_TRUE(h.load(scene(body.constData()))) << h.error().toStdString();
        card = h.find("card");
        border = h.find("border");
        play = h.find("playButton");
        ASSERT_TRUE(card && border && play);
    }
    // Entries are in the order of the signals, so a test can check both what was reported and
    // when.
    QStringList reports() const { return h.root()->property("reports").toStringList(); }

    QmlHarness h;
    QQuickItem *card = nullptr;
    QQuickItem *border = nullptr;
    QQuickItem *play = nullptr;
};

TEST_F(PosterCardTest, HoverEnlargesAboutTheBottomAndReportsTheImage)
{
    load(R"(itemId: "m1"; name: "Heat"; logo: "http://127.0.0.1:1/heat.jpg")");
    // The width follows from the height at two to three: 195 × 2 / 3 = 130.
    EXPECT_EQ(card->width(), 130);
    EXPECT_EQ(card->scale(), 1.0);
    EXPECT_FALSE(play->isVisible());
    EXPECT_EQ(grouped(border, "border", "width").toInt(), 0) << "no border at rest";

    h.hover(card);
    // Read without waiting, because the report has to come with the hover itself and not at the
    // end of the enlargement, which is waited for next.
    EXPECT_EQ(reports(), QStringList{"http://127.0.0.1:1/heat.jpg"});
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(card->scale(), 1.06); }, 3s));
    // With the origin at the bottom the card grows upwards and sideways while its lower edge stays
    // where it is.
    EXPECT_EQ(card->transformOrigin(), QQuickItem::Bottom);
    EXPECT_TRUE(play->isVisible());

    h.moveTo({5, 5});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(reports(), (QStringList{"http://127.0.0.1:1/heat.jpg", "<none>"}));
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(card->scale(), 1.0); }, 3s));
}

TEST_F(PosterCardTest, LeavingReportsNoneEvenWithoutALogo)
{
    load(R"(itemId: "m2"; name: "Sans affiche"; logo: "")");
    h.hover(card);
    h.moveTo({5, 5});
    // One entry comes from entering, where there is no logo to report, and one from leaving.
    // Leaving must report even though nothing was shown before.
    EXPECT_EQ(reports(), (QStringList{"<none>", "<none>"}));
    // Without an address the poster is the film icon, at once and without shimmer.
    auto *poster = h.find("poster");
    EXPECT_TRUE(poster->property("showsFallback").toBool());
    EXPECT_FALSE(poster->property("showsPlaceholder").toBool());
    EXPECT_EQ(poster->property("fallbackIcon").toInt(), 0xE40D);
}

TEST_F(PosterCardTest, ASelectedCardKeepsItsAmberBorderWhetherHoveredOrNot)
{
    load(R"(itemId: "m3"; name: "Ronin"; logo: "")", true);
    // Width and colour are tested together, since a border of the right width in the hover colour
    // would not mark the selection.
    auto amber = [&] {
        return grouped(border, "border", "width").toInt() == 2
               && grouped(border, "border", "color").value<QColor>() == QColor("#FFC107");
    };
    ASSERT_TRUE(waitFor(amber, 3s));
    h.hover(card);
    // A fixed time and not waitFor: the border is amber already, so waiting for it would succeed
    // at once and say nothing about what the hover does to it later.
    spinFor(250ms);
    EXPECT_TRUE(amber());
    EXPECT_TRUE(play->isVisible()) << "the play button follows the pointer";
    h.moveTo({5, 5});
    spinFor(250ms);
    EXPECT_TRUE(amber());
    // The scale is compared exactly, so the 250 ms above must also be long enough for the card to
    // finish shrinking.
    EXPECT_EQ(card->scale(), 1.0);
}

TEST_F(PosterCardTest, TapAndLongPressRunTheirActions)
{
    load(R"(itemId: "m4"; name: "Alien"; logo: "")");
    h.click(card);
    EXPECT_EQ(h.root()->property("taps").toInt(), 1);
    h.pressAndHold(card);
    EXPECT_EQ(h.root()->property("longPresses").toInt(), 1);
    // The count is still the one from the click. Return then has to bring it to 2, which shows
    // that the long press left the card ready for a normal tap.
    EXPECT_EQ(h.root()->property("taps").toInt(), 1) << "a long press is no tap";
    card->forceActiveFocus();
    h.key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return h.root()->property("taps").toInt() == 2; }));
}

TEST(FocusScaleItem, FramesAndEnlargesWhileFocusedOrHovered)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(R"qml(
        FocusScaleItem { objectName: "entry"; x: 200; y: 200; onTapped: scene.taps++
            Text { text: "Paramètres"; color: "white"; font.pixelSize: 18 } })qml")))
        << h.error().toStdString();
    // The focus frame is an item of its own inside the entry, so its visibility is checked apart
    // from the scale.
    QQuickItem *entry = h.find("entry");
    QQuickItem *frame = h.find("frame");
    QQuickItem *elsewhere = h.find("elsewhere");
    ASSERT_TRUE(entry && frame && elsewhere);
    EXPECT_GT(entry->width(), 0) << "sized by its child";
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(entry->scale(), 1.0);

    // Focused, pointer elsewhere.
    entry->forceActiveFocus();
    // Nothing has moved the pointer onto the entry yet, so the frame and the scale seen here come
    // from the focus alone.
    h.settle();
    EXPECT_TRUE(frame->isVisible());
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(entry->scale(), 1.05); }, 3s));
    EXPECT_EQ(entry->transformOrigin(), QQuickItem::Center);

    // Losing focus with the pointer over it keeps it framed.
    h.hover(entry);
    // The pointer is over the entry before the focus leaves. In the other order there would be a
    // moment with neither, and the entry would rightly start to shrink.
    elsewhere->forceActiveFocus();
    h.settle(300);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_DOUBLE_EQ(entry->scale(), 1.05);

    h.moveTo({5, 5});
    // With both focus and pointer gone the frame is hidden at once, which is why it is checked
    // without waiting. Only the scale takes its time.
    EXPECT_FALSE(frame->isVisible());
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(entry->scale(), 1.0); }, 3s));

    h.click(entry);
    entry->forceActiveFocus();
    h.key(Qt::Key_Return);
    // The click accounts for the first tap, so a total of 2 means that Return added one.
    EXPECT_TRUE(waitFor([&] { return h.root()->property("taps").toInt() == 2; }));
}

TEST(FocusScaleItem, PassesOtherKeysOn)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(R"qml(
        Item {
            objectName: "outer"
            property int seen: 0
            Keys.onPressed: (event) => seen++
            FocusScaleItem { objectName: "entry"; Text { text: "A"; color: "white" } }
        })qml")))
        << h.error().toStdString();
    // Qt Quick offers a key to the focused item first and, if it is not accepted, to its parent.
    // The outer item therefore counts just what the entry lets through.
    h.find("entry")->forceActiveFocus();
    h.key(Qt::Key_Down);
    h.key(Qt::Key_M);
    EXPECT_EQ(h.find("outer")->property("seen").toInt(), 2);
}

TEST(BorderSweepLoader, IsASixtyPixelSquareSweepingRoundInTheBlueAccent)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(R"qml(BorderSweepLoader { objectName: "loader"; x: 300; y: 300 })qml")))
        << h.error().toStdString();
    QQuickItem *loader = h.find("loader");
    QQuickItem *painter = h.find("painter");
    ASSERT_TRUE(loader && painter);
    EXPECT_EQ(loader->width(), 60);
    EXPECT_EQ(loader->height(), 60);
    EXPECT_EQ(colorOf(painter, "color"), QColor("#448AFF"));

    // The progress keeps moving and wraps round: it is seen both below and above 0.5.
    bool low = false, high = false;
    // The flags live outside the lambda because no single reading can lie on both sides of 0.5.
    // Zero is left out of the lower half, so a progress that stands at its start does not count as
    // moving.
    ASSERT_TRUE(waitFor([&] {
        const qreal p = painter->property("progress").toReal();
        low = low || (p > 0 && p < 0.5);
        high = high || p > 0.5;
        return low && high;
    }, 3s));
}

namespace {

// A control of the table, its activation counted in scene.taps; the scene records every key
// that reaches it unhandled.
QByteArray keyScene(const char *control)
{
    // The root's key handler is the witness: an unaccepted key climbs from the focused control to
    // it and is added to the list in order of arrival. A key missing from the list was taken by
    // the control.
    return QByteArray(R"qml(
import QtQuick
import Kelm.Ui
Item {
    id: scene
    width: 800; height: 600
    property int taps: 0
    property var passed: []
    Keys.onPressed: (event) => passed = passed.concat([event.key])
)qml") + control + "\n}\n";
}

} // namespace

// Select is whatever key it is bound to, for every shared control, and a new binding holds at
// once: the old key goes on to the enclosing items, the new one activates, and the arrows are
// never the control's.
TEST(SharedControls, FollowARebindSelectAtOnce)
{
    // The name only labels failures. Each control is named "control" and counts in the same
    // property, though the signal differs: onActivated, onTapped or onChosen.
    struct Case {
        const char *name;
        const char *control;
    };
    const Case cases[] = {
        {"PillButton", R"(PillButton { objectName: "control"; x: 40; y: 40; label: "OK"; onActivated: scene.taps++ })"},
        {"CircleIconButton", R"(CircleIconButton { objectName: "control"; x: 40; y: 40; iconName: "delete"; onTapped: scene.taps++ })"},
        {"CloseBadge", R"(CloseBadge { objectName: "control"; x: 40; y: 40; onTapped: scene.taps++ })"},
        {"FocusScaleItem", R"(FocusScaleItem { objectName: "control"; x: 40; y: 40; onTapped: scene.taps++
                                 Text { text: "A"; color: "white" } })"},
        {"AccentChip", R"(AccentChip { objectName: "control"; x: 40; y: 40; key: "red"; presetColor: "red"; onChosen: scene.taps++ })"},
        {"ContentTile", R"(ContentTile { objectName: "control"; x: 40; y: 40; itemId: "m1"; name: "Heat"; logo: ""
                                 favorite: false; selected: false; onTapped: scene.taps++ })"},
        {"PosterCard", R"(PosterCard { objectName: "control"; x: 40; y: 40; itemId: "m1"; name: "Heat"; logo: ""
                                 selected: false; onTapped: scene.taps++ })"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each control, so a binding, a tap or a passed key from one cannot leak
        // into the next. It is declared before the harness and so outlives the QML items, as
        // locals are destroyed in reverse order.
        StateContainer container;
        KeyMappingNotifier &mapping = container.get(keyMappingProvider);
        QmlHarness h;
        ASSERT_TRUE(h.load(keyScene(c.control))) << h.error().toStdString();
        QQuickItem *control = h.find("control");
        ASSERT_TRUE(control);
        // Keys go to the focused item, and without this the root would record them all, with the
        // control never asked.
        control->forceActiveFocus();
        const auto passed = [&] {
            QList<int> keys;
            for (const QVariant &k : h.root()->property("passed").toList())
                keys.append(k.toInt());
            return keys;
        };
        const auto taps = [&] { return h.root()->property("taps").toInt(); };

        // 119 is the code of the lower-case letter, whereas Qt::Key_W is 87, the code of the
        // capital. The binding and the key event use different numbers for the same key, so the
        // lookup has to bring them together.
        mapping.setKeyBinding(AppAction::select, 119); // W
        h.key(Qt::Key_Return);
        EXPECT_EQ(passed(), QList<int>{Qt::Key_Return}) << "Return is no longer the control's";
        h.key(Qt::Key_W);
        ASSERT_TRUE(waitFor([&] { return taps() == 1; }));
        h.key(Qt::Key_Down);
        // W is absent from the list because the control took it, and Down is present because the
        // control did not. The focus check that follows shows that Down moved nothing.
        EXPECT_EQ(passed(), (QList<int>{Qt::Key_Return, Qt::Key_Down}));
        EXPECT_TRUE(control->hasActiveFocus());

        // The roles swap back without a new focus or a new scene. W is sent first: if it still
        // acted, it would tap and be missing from the passed list, while Return is to supply the
        // second tap.
        mapping.resetKeyMapping();
        h.key(Qt::Key_W);
        h.key(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return taps() == 2; }));
        EXPECT_EQ(passed(), (QList<int>{Qt::Key_Return, Qt::Key_Down, Qt::Key_W}));
    }
}

// A disabled pill button takes no key: select goes on to the enclosing items.
TEST(PillButton, DisabledItTakesNoSelect)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(keyScene(
        R"(PillButton { objectName: "control"; x: 40; y: 40; label: "OK"; enabledState: false; onActivated: scene.taps++ })")))
        << h.error().toStdString();
    h.find("control")->forceActiveFocus();
    h.key(Qt::Key_Return);
    // The key in the list proves that it was delivered and went past the button, so the zero taps
    // below are not just the result of a key that got lost.
    EXPECT_EQ(h.root()->property("passed").toList(), QVariantList{int(Qt::Key_Return)});
    EXPECT_EQ(h.root()->property("taps").toInt(), 0);
}
