/*
 * Puts one content tile through its looks, its scaling and its actions, then binds several tiles
 * to the catalogue model. The tests set properties or model data, move pointer and focus, let the
 * harness settle and read the parts back by object name. One test swaps the animation clock for a
 * stepped one to read the scale at exact times; elsewhere the scale is waited for in real time.
 * With the model, identity counts too: changed data must update the tiles that exist, not make new
 * ones.
 */
#include "catalogue/models/contentitemmodel.h"

#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QAnimationDriver>
#include <QColor>
#include <QFont>
#include <QQmlContext>

#include <cmath>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Animations advance only when told, so that a test reads the scale at an exact time.
class SteppedAnimations : public QAnimationDriver {
public:
    // Makes this the driver of the thread's animations. The destructor takes it out again, so that
    // later tests in the same process run on the normal clock.
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    void step(int ms)
    {
        // The time is moved first, because advance() brings the running animations to whatever
        // elapsed() returns.
        m_elapsed += ms;
        advance();
    }
    // Stands still between steps however long the event loop runs, so settling the window moves no
    // animation.
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

QVariant grouped(QObject *o, const char *group, const char *name)
{
    auto *g = o->property(group).value<QObject *>();
    return g ? g->property(name) : QVariant();
}

class ContentTileQml : public ::testing::Test {
protected:
    // The properties go into the tile's declaration as text, so a test can replace the whole set.
    // The size is fixed at 160 by 240, and the picture's expected height is worked out from that
    // 240.
    void load(const char *properties = R"(itemId: "m1"; name: "Heat"; logo: ""; favorite: false; selected: false)")
    {
        const QByteArray qml = QByteArray(R"qml(
            import QtQuick
            import Kelm.Ui
            Item {
                id: scene
                width: 800; height: 600
                property int taps: 0
                property int longPresses: 0
                ContentTile { objectName: "tile"; x: 200; y: 150; width: 160; height: 240
                              )qml") + properties + R"qml(
                              onTapped: scene.taps++; onLongPressed: scene.longPresses++ }
                Item { objectName: "elsewhere"; x: 700; y: 550; width: 20; height: 20; activeFocusOnTab: true }
            })qml";
        ASSERT_TRUE(h.load(qml)) << h.error().toStdString();
        tile = h.find("tile");
        ASSERT_TRUE(tile);
    }
    // isVisible() takes the parents into account, so a badge inside a hidden item counts as
    // hidden. So does a missing one, which lets a part exist only while it is shown.
    bool visible(const char *name) const
    {
        QQuickItem *item = h.find(name);
        return item && item->isVisible();
    }
    QmlHarness h;
    QQuickItem *tile = nullptr;
};

} // namespace

TEST_F(ContentTileQml, LookFollowsHoverFocusSelectionAndFavourite)
{
    load();
    QQuickItem *border = h.find("border");
    QQuickItem *shadow = h.find("shadow");
    QQuickItem *caption = h.find("name");
    QQuickItem *nameArea = h.find("nameArea");
    ASSERT_TRUE(border && shadow && caption && nameArea);

    // The flags up to focused are set on the tile, and everything from active on is the look
    // expected of it.
    struct Case {
        const char *what;
        const char *id;
        bool poster, selected, favorite, hovered, focused;
        bool active, check, star, overlay;
        const char *hero;
        int border;
        QRgb borderColor;
        QRgb captionBackground;
    };
    // Written with alpha first, as QRgb has it: faint is white at 0x1F of 0xFF, about 12 % opaque,
    // while the others are solid.
    const QRgb blue = 0xFF448AFF, white = 0xFFFFFFFF, faint = 0x1FFFFFFF;
    const QRgb rest = 0xFF161616, raised = 0xFF2A2A2A;
    const Case cases[] = {
        {"poster at rest", "a", true, false, false, false, false, false, false, false, false, "a", 1, faint, rest},
        {"poster hovered", "a", true, false, false, true, false, true, false, false, true, "a", 3, white, raised},
        {"poster focused", "a", true, false, false, false, true, true, false, false, true, "a", 3, white, raised},
        {"favourite at rest", "fav", true, false, true, false, false, false, false, true, false, "fav", 1, faint, rest},
        // A selected favourite under the pointer: the check badge only, no star, no overlay.
        {"selected favourite hovered", "fav", true, true, true, true, false, true, true, false, false, "sel-fav", 3, blue, blue},
        {"channel hovered", "c", false, false, false, true, false, true, false, false, false, "no-hero-c", 3, white, raised},
        {"channel selected", "c", false, true, false, false, false, true, true, false, false, "sel-c", 3, blue, blue},
    };
    // One tile goes through all the rows, so each row sets every input, the false ones too.
    // Otherwise the focus, pointer or selection of the row before would show up in this one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tile->setProperty("itemId", QString::fromLatin1(c.id));
        tile->setProperty("posterStyle", c.poster);
        tile->setProperty("selected", c.selected);
        tile->setProperty("favorite", c.favorite);
        if (c.focused)
            tile->forceActiveFocus();
        else
            h.find("elsewhere")->forceActiveFocus();
        if (c.hovered)
            h.hover(tile);
        else
            h.moveTo({5, 5});
        h.settle();

        // Any one of hover, focus and selection makes a tile active: the selected channel is
        // active with neither pointer nor focus on it.
        EXPECT_EQ(tile->property("active").toBool(), c.active);
        EXPECT_EQ(visible("checkBadge"), c.check);
        EXPECT_EQ(visible("starBadge"), c.star);
        EXPECT_EQ(visible("playOverlay"), c.overlay);
        // Selection decides first and gives the sel- prefix to posters and channels alike.
        // Unselected, a poster has its plain id and a channel the no-hero- prefix.
        EXPECT_EQ(tile->property("heroTag").toString(), QString::fromLatin1(c.hero));
        EXPECT_EQ(grouped(border, "border", "width").toInt(), c.border);
        EXPECT_EQ(grouped(border, "border", "color").value<QColor>().rgba(), c.borderColor);
        EXPECT_EQ(nameArea->property("color").value<QColor>().rgba(), c.captionBackground);
        EXPECT_EQ(caption->property("font").value<QFont>().bold(), c.active);
        // Active tiles glow (white, or blue when selected); others cast a plain dark shadow.
        const QColor glow = shadow->property("color").value<QColor>();
        // Red tells the two glows apart: white is high in red and blue, the blue glow in blue
        // only, and the dark shadow in neither. So red is expected for active unselected tiles,
        // blue for all active ones.
        EXPECT_EQ(glow.red() > 200, c.active && !c.selected) << qPrintable(glow.name(QColor::HexArgb));
        EXPECT_EQ(glow.blue() > 200, c.active);
    }
}

TEST_F(ContentTileQml, PosterAndChannelStylesDecodeAndFallBackDifferently)
{
    load();
    QQuickItem *picture = h.find("picture");
    struct Case {
        bool poster;
        int fit; // NetworkImage.Cover, Contain
        int cacheWidth;
        int fallbackIcon;
        qreal imageShare; // of the tile's height
    };
    for (const Case &c : {Case{true, 0, 300, 0xE40D, 0.8}, Case{false, 1, 150, 0xE687, 0.6}}) {
        SCOPED_TRACE(c.poster ? "poster" : "channel");
        tile->setProperty("posterStyle", c.poster);
        h.settle();
        EXPECT_EQ(picture->property("fit").toInt(), c.fit);
        EXPECT_EQ(picture->property("cacheWidth").toInt(), c.cacheWidth);
        EXPECT_EQ(picture->property("fallbackIcon").toInt(), c.fallbackIcon);
        // The tile is 240 high, so the picture takes 192 as a poster and 144 as a channel, give or
        // take a pixel of rounding.
        EXPECT_NEAR(picture->height(), 240 * c.imageShare, 1);
        // No logo: the icon at once, never the shimmer.
        EXPECT_TRUE(picture->property("showsFallback").toBool());
        EXPECT_FALSE(picture->property("showsPlaceholder").toBool());
    }
}

TEST_F(ContentTileQml, ScaleEasesOutOver200msAndTurnsBackFromWhereItIs)
{
    // Installed before the tile is loaded, so that none of its animations starts on the normal
    // clock.
    SteppedAnimations clock;
    load();
    EXPECT_EQ(tile->scale(), 1.0);
    tile->forceActiveFocus();
    h.settle();
    // Settling has delivered the focus change and started the animation, but at time zero. This
    // step is therefore exactly half of the 200 ms.
    clock.step(100);
    // cubic(0, 0, 0.58, 1) half-way in time is about 68.5 % of the way (linear would be 50 %).
    EXPECT_NEAR(tile->scale(), 1.0685, 0.004);

    // Turned round there: back to 1.0 in the time that part of the way takes, not 200 ms.
    h.find("elsewhere")->forceActiveFocus();
    h.settle();
    const qreal turned = tile->scale();
    // The time back is in proportion to the way covered: from 1.0685 it is 200 × 0.0685 / 0.1 =
    // 137 ms. Rounding up keeps the last step below from falling short of the end.
    const int backMs = int(std::ceil(200 * (turned - 1.0) / 0.1));
    ASSERT_LT(backMs, 150);
    // With 137 ms this stops at 117, still on the way. The 21 ms after it lead to 138, one past
    // the end, so the scale must have arrived exactly.
    clock.step(backMs - 20);
    EXPECT_GT(tile->scale(), 1.0);
    clock.step(21);
    EXPECT_DOUBLE_EQ(tile->scale(), 1.0);

    tile->forceActiveFocus();
    h.settle();
    clock.step(200);
    EXPECT_DOUBLE_EQ(tile->scale(), 1.1);
}

TEST_F(ContentTileQml, ASelectedTileStaysEnlargedUntilDeselected)
{
    load(R"(itemId: "m2"; name: "Ronin"; logo: ""; favorite: true; selected: false)");
    // Selected only after loading, so that the tile grows from its normal size. Neither pointer
    // nor focus is involved yet.
    tile->setProperty("selected", true);
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(tile->scale(), 1.1); }, 3s));

    // Pointer in and out, focus in and away: still enlarged, never the overlay.
    h.hover(tile);
    EXPECT_FALSE(visible("playOverlay"));
    tile->forceActiveFocus();
    h.moveTo({5, 5});
    h.find("elsewhere")->forceActiveFocus();
    // Longer than the 200 ms of the scaling, so a shrink set off by the pointer or the focus
    // leaving would be visible by now.
    h.settle(300);
    EXPECT_DOUBLE_EQ(tile->scale(), 1.1);

    // Pointer and focus are both elsewhere at this point, so the selection is the last thing that
    // holds the tile enlarged.
    tile->setProperty("selected", false);
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(tile->scale(), 1.0); }, 3s));
    EXPECT_TRUE(visible("starBadge")) << "a favourite shows its star once deselected";
    EXPECT_EQ(tile->property("heroTag").toString(), "m2");
}

TEST_F(ContentTileQml, KeyboardFocusActsLikeARemote)
{
    load();
    tile->forceActiveFocus();
    h.settle();
    EXPECT_TRUE(tile->property("active").toBool());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return h.root()->property("taps").toInt() == 1; }));
    h.key(Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return h.root()->property("taps").toInt() == 2; }));
    h.click(tile);
    EXPECT_EQ(h.root()->property("taps").toInt(), 3);
    // The hold has to raise its own counter and leave the taps at 3, two from the keys and one
    // from the click.
    h.pressAndHold(tile);
    EXPECT_EQ(h.root()->property("longPresses").toInt(), 1);
    EXPECT_EQ(h.root()->property("taps").toInt(), 3);
}

namespace {

// The name and the address are derived from the id, so item 3 is "Film 3", and a tile can be
// checked against the item it should show.
ContentItemPtr catalogueItem(const QString &id)
{
    return makeContentItem(id, QStringLiteral("Film ") + id, QStringLiteral("Films"), QStringLiteral("http://s/") + id,
                           std::nullopt, std::nullopt, ExtraMap{{QStringLiteral("type"), BoxValue(QStringLiteral("movie"))}});
}

} // namespace

// What a screen does: tiles as delegates of the catalogue model, bound to its roles.
TEST(ContentTileDelegates, AFavouriteOrAHiddenItemChangesOnlyItsOwnTile)
{
    ContentList list;
    for (int i = 0; i < 6; ++i)
        list.push_back(catalogueItem(QString::number(i)));
    ContentItemModel model;
    // The model is given a copy, so the local list stays whole and can serve for the shorter one
    // later.
    model.setItems(std::make_shared<const ContentList>(list));
    model.setFavoriteIds({"1"});
    model.setSelectedIds({"4"});

    QmlHarness h;
    // Set before loading, because the scene's bindings look the name up as they are created. The
    // context does not own the model, which is declared before the harness and so outlives the
    // scene.
    h.engine()->rootContext()->setContextProperty(QStringLiteral("catalogue"), &model);
    ASSERT_TRUE(h.load(R"qml(
        import QtQuick
        import Kelm.Ui
        Flow {
            width: 800; spacing: 10
            Repeater {
                objectName: "tiles"
                model: catalogue
                ContentTile { objectName: "tile_" + itemId; width: 120; height: 180; posterStyle: catalogue.posterStyle }
            }
        })qml"))
        << h.error().toStdString();
    auto tileOf = [&](const char *id) { return h.find(QStringLiteral("tile_") + QLatin1String(id)); };
    // The search starts at the one tile, since every tile has a badge of this name. The tile must
    // exist when this is called.
    auto star = [&](const char *id) { return QmlHarness::findObject(tileOf(id), "starBadge")->property("visible").toBool(); };
    ASSERT_TRUE(tileOf("0") && tileOf("5"));
    EXPECT_EQ(tileOf("3")->property("name").toString(), "Film 3");
    EXPECT_TRUE(tileOf("3")->property("posterStyle").toBool());
    EXPECT_TRUE(star("1"));
    EXPECT_TRUE(tileOf("4")->property("selected").toBool());
    EXPECT_EQ(tileOf("4")->property("heroTag").toString(), "sel-4");

    // A favourite toggled: the same tiles stay, only two of them change.
    QList<QQuickItem *> before;
    // Collected in id order, so the index in the list is also the id: before[3] is the tile of
    // item 3.
    for (const char *id : {"0", "1", "2", "3", "4", "5"})
        before << tileOf(id);
    model.setFavoriteIds({"3"});
    h.settle();
    EXPECT_FALSE(star("1"));
    EXPECT_TRUE(star("3"));
    EXPECT_FALSE(star("0"));
    QList<QQuickItem *> after;
    for (const char *id : {"0", "1", "2", "3", "4", "5"})
        after << tileOf(id);
    // The lists hold pointers, so equality means the very same objects and not just tiles that
    // look alike.
    EXPECT_EQ(after, before) << "no tile was made again";

    // Two items hidden: their tiles go, the others are the same objects.
    ContentList shorter = list;
    shorter.erase(shorter.begin() + 2);
    // The first erase has moved the rest up, leaving 0, 1, 3, 4, 5. Index 4 is now item 5, which
    // is why the wait below is for 2 and 5.
    shorter.erase(shorter.begin() + 4);
    model.setItems(std::make_shared<const ContentList>(shorter));
    // Gone means that the lookup by name finds nothing. It is waited for because the tiles may be
    // destroyed a moment after the model changes.
    ASSERT_TRUE(waitFor([&] { return !tileOf("2") && !tileOf("5"); }));
    // Only the entries of surviving items are used from here on: before[2] and before[5] may point
    // to deleted tiles.
    EXPECT_EQ(tileOf("0"), before[0]);
    EXPECT_EQ(tileOf("3"), before[3]);
    EXPECT_EQ(tileOf("4"), before[4]);
    EXPECT_TRUE(star("3"));
}
