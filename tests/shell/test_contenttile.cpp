/*
 * Tests the content tile in layers: the state object that turns flags and an item id into borders,
 * badges and tags, the animation that turns activity into a scale, and the finished QML tile under
 * pointer and keys. Whether an item is a favourite comes from FavoriteIndex, a single instance
 * shared by the whole process, which tells the affected tiles when its ids change. Tests that fill
 * it therefore hold a FavoritesReset, so that no ids leak into the next test.
 */
#include "shell/components/contenttilestate.h"
#include "shell/components/favoriteindex.h"
#include "shell/components/tilescaleanimation.h"
#include "core/state/statecontainer.h"

#include "qmlharness.h"
#include "support/waitfor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Empties the shared index from a destructor, so it also happens when a failed ASSERT leaves the
// test early.
struct FavoritesReset {
    ~FavoritesReset() { FavoriteIndex::instance().setIds({}); }
};

} // namespace

TEST(ContentTileState, LookFollowsTheFlags)
{
    FavoritesReset reset;
    FavoriteIndex::instance().setIds({QStringLiteral("fav")});

    // One row is one situation: the id and four flags go in, and the rest is what the state must
    // answer. The hero tag depends on the flags too: "sel-" when selected, otherwise "no-hero-"
    // for a channel and the bare id for a poster.
    struct Case {
        const char *what;
        const char *id;
        bool poster, selected, hovered, focused;
        bool active, check, star, overlay;
        const char *hero;
        int border;
        QRgb borderColor;
    };
    // The values are alpha, red, green, blue. The resting border is white at alpha 0x1F, 31 of 255
    // or about 12 %.
    const QRgb blue = 0xFF448AFF, white = 0xFFFFFFFF, faint = 0x1FFFFFFF;
    const Case cases[] = {
        {"poster at rest", "a", true, false, false, false, false, false, false, false, "a", 1, faint},
        {"poster hovered", "a", true, false, true, false, true, false, false, true, "a", 3, white},
        {"poster focused", "a", true, false, false, true, true, false, false, true, "a", 3, white},
        {"favourite at rest", "fav", true, false, false, false, false, false, true, false, "fav", 1, faint},
        // A selected favourite under the pointer: the check badge only, no star, no overlay.
        {"selected favourite hovered", "fav", true, true, true, false, true, true, false, false, "sel-fav", 3, blue},
        {"channel hovered", "c", false, false, true, false, true, false, false, false, "no-hero-c", 3, white},
        {"channel selected", "c", false, true, false, false, true, true, false, false, "sel-c", 3, blue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each row, so no flag carries over from the row before.
        ContentTileState s;
        s.setItemId(QString::fromLatin1(c.id));
        s.setPosterStyle(c.poster);
        s.setSelected(c.selected);
        s.setHovered(c.hovered);
        s.setFocused(c.focused);
        EXPECT_EQ(s.active(), c.active);
        EXPECT_EQ(s.showCheckBadge(), c.check);
        EXPECT_EQ(s.showStarBadge(), c.star);
        EXPECT_EQ(s.showPlayOverlay(), c.overlay);
        EXPECT_EQ(s.heroTag(), QString::fromLatin1(c.hero));
        EXPECT_EQ(s.borderWidth(), c.border);
        EXPECT_EQ(s.borderColor().rgba(), c.borderColor);
        // The glow colour is checked only for being transparent or not, which must match the
        // expected active flag in each row.
        EXPECT_EQ(s.glowColor().alpha() > 0, c.active) << "glow only while active";
    }
}

TEST(ContentTileState, PosterAndChannelStylesDecodeAndFallBackDifferently)
{
    // The style is not set here, so these values also fix poster as the default.
    ContentTileState poster;
    EXPECT_EQ(poster.imageFit(), NetworkImage::Fit::Cover);
    EXPECT_EQ(poster.imageCacheWidth(), 300);
    EXPECT_EQ(poster.fallbackIcon(), 0xE40D);
    // The share is the picture's part of the tile's height: 4 / (4 + 1) = 0.8 here, and 3 / (3 +
    // 2) = 0.6 for a channel below.
    EXPECT_DOUBLE_EQ(poster.imageShare(), 0.8); // 4 : 1

    ContentTileState channel;
    channel.setPosterStyle(false);
    EXPECT_EQ(channel.imageFit(), NetworkImage::Fit::Contain);
    EXPECT_EQ(channel.imageCacheWidth(), 150);
    EXPECT_EQ(channel.fallbackIcon(), 0xE687);
    EXPECT_DOUBLE_EQ(channel.imageShare(), 0.6); // 3 : 2
}

TEST(ContentTileState, OnlyTilesWhoseAnswerFlipsHearOfAFavouritesChange)
{
    FavoritesReset reset;
    FavoriteIndex::instance().setIds({QStringLiteral("a")});
    ContentTileState a, b, c;
    a.setItemId(QStringLiteral("a"));
    b.setItemId(QStringLiteral("b"));
    c.setItemId(QStringLiteral("c"));
    EXPECT_TRUE(a.favorite());
    // The spies are attached after the first ids are set, so they count only later changes.
    QSignalSpy spyA(&a, &ContentTileState::favoriteChanged);
    QSignalSpy spyB(&b, &ContentTileState::favoriteChanged);
    QSignalSpy spyC(&c, &ContentTileState::favoriteChanged);

    // "b" joins, "a" stays, "c" is untouched; the list order changes too.
    FavoriteIndex::instance().setIds({QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_EQ(spyA.count(), 0);
    EXPECT_EQ(spyB.count(), 1);
    EXPECT_EQ(spyC.count(), 0);
    EXPECT_TRUE(b.favorite());

    FavoriteIndex::instance().setIds({QStringLiteral("b")});
    // Now "a" leaves and its answer flips for the first time. "b" is in both lists, so its count
    // stays at 1.
    EXPECT_EQ(spyA.count(), 1);
    EXPECT_FALSE(a.favorite());
    EXPECT_EQ(spyB.count(), 1);
}

// What the composition does with the catalogue's favourites: follow a provider of ids.
const Provider<StateHolder<QStringList>> testFavorites{
    "testFavorites", [](StateContainer &) -> Result<std::unique_ptr<StateHolder<QStringList>>> {
        return std::make_unique<StateHolder<QStringList>>(QStringList{QStringLiteral("x")});
    }};

TEST(FavoriteIndex, FollowsAProviderOfIdsAcrossPublishesAndRefreshes)
{
    // Declared before the container and the states, so it is destroyed after them and empties the
    // index last.
    FavoritesReset reset;
    StateContainer container;
    FavoriteIndex::instance().follow(container, testFavorites);
    ContentTileState x, y;
    x.setItemId(QStringLiteral("x"));
    y.setItemId(QStringLiteral("y"));
    // Following applies the provider's current list at once: "x" is a favourite before anything is
    // published.
    EXPECT_TRUE(x.favorite());
    EXPECT_FALSE(y.favorite());

    // The index is up to date as soon as publish returns; the checks below do not wait for events.
    container.get(testFavorites).publish({QStringLiteral("y")});
    EXPECT_FALSE(x.favorite());
    EXPECT_TRUE(y.favorite());

    // A refreshed provider starts again from its initial list.
    container.refresh(testFavorites);
    (void)container.read(testFavorites);
    EXPECT_TRUE(x.favorite());
    EXPECT_FALSE(y.favorite());
}

TEST(TileScaleAnimation, RunsForwardWhileActiveAndBackFromWhereItIs)
{
    TileScaleAnimation motion;
    EXPECT_DOUBLE_EQ(motion.scale(), 1.0);
    motion.setActive(true);
    // The animation needs the event loop to advance, which waitFor provides. At full progress the
    // scale is 1.0 + 0.1 = 1.1.
    ASSERT_TRUE(waitFor([&] { return motion.progress() >= 1.0; }, 3s));
    EXPECT_DOUBLE_EQ(motion.scale(), 1.1);

    // Turned round half-way: it heads back at once and stops at 1.0.
    motion.setActive(false);
    // Polling catches the way back at some point below 0.6, not at an exact value, so the scale is
    // only checked to lie strictly between 1.0 and 1.1. The lower bound keeps a finished run from
    // passing.
    ASSERT_TRUE(waitFor([&] { return motion.progress() < 0.6 && motion.progress() > 0.0; }, 3s));
    const qreal midway = motion.scale();
    EXPECT_GT(midway, 1.0);
    EXPECT_LT(midway, 1.1);
    // Made active again part-way, it must be running at once and climb from there, ending at
    // exactly 1.1.
    motion.setActive(true);
    EXPECT_TRUE(motion.running());
    ASSERT_TRUE(waitFor([&] { return !motion.running(); }, 3s));
    EXPECT_DOUBLE_EQ(motion.scale(), 1.1);
}

TEST(TileScaleAnimation, ScaleFollowsTheEaseOutCurve)
{
    // cubic(0, 0, 0.58, 1): half-way in time is about 68.5 % of the way (linear would be 50 %,
    // a plain cubic ease-out 87.5 %).
    const QEasingCurve curve = TileScaleAnimation::easeOut();
    EXPECT_NEAR(curve.valueForProgress(0.0), 0.0, 1e-6);
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.685, 0.005);
    EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-6);
}

// Loads one tile into a small scene that counts taps and long presses and has a second focusable
// item to take the focus away.
class ContentTileQml : public ::testing::Test {
protected:
    // The item text is pasted into the QML as a JavaScript object, so it must be valid there.
    // Selection goes through a property of the scene, which lets a test change it after loading. A
    // failed ASSERT leaves only this method, with the tile pointer possibly still null.
    void load(const char *item, bool poster = true, bool selected = false)
    {
        const QByteArray qml = QByteArray(R"qml(
            import QtQuick
            import Kelm.Shell
            Item {
                id: scene
                width: 800; height: 600
                property int taps: 0
                property int longPresses: 0
                property bool selected: )qml") + (selected ? "true" : "false") + R"qml(
                ContentTile { objectName: "tile"; x: 200; y: 150; width: 160; height: 240
                              item: )qml" + item + "; posterStyle: " + (poster ? "true" : "false") + R"qml(
                              selected: scene.selected
                              onTapped: scene.taps++; onLongPressed: scene.longPresses++ }
                Item { objectName: "elsewhere"; x: 700; y: 550; width: 20; height: 20; activeFocusOnTab: true }
            })qml";
        ASSERT_TRUE(h.load(qml)) << h.error().toStdString();
        tile = h.find("tile");
        ASSERT_TRUE(tile);
    }
    // An item that is not found counts as not visible, so EXPECT_FALSE also holds for one that was
    // not created.
    bool visible(const char *name) const
    {
        QQuickItem *item = h.find(name);
        return item && item->isVisible();
    }
    QmlHarness h;
    QQuickItem *tile = nullptr;
    // The last member is destroyed first, so the index is emptied while the harness still exists.
    FavoritesReset reset;
};

TEST_F(ContentTileQml, HoverEnlargesAndShowsThePlayOverlay)
{
    load(R"({ "id": "m1", "name": "Heat" })");
    EXPECT_EQ(tile->scale(), 1.0);
    EXPECT_FALSE(visible("playOverlay"));
    EXPECT_EQ(h.find("name")->property("text").toString(), "Heat");
    // An item without a logo shows its icon at once, never the shimmer.
    EXPECT_TRUE(h.find("picture")->property("showsFallback").toBool());
    EXPECT_FALSE(h.find("picture")->property("showsPlaceholder").toBool());

    h.hover(tile);
    EXPECT_TRUE(visible("playOverlay"));
    EXPECT_TRUE(h.find("name")->property("font").value<QFont>().bold());
    // The scale passes through many values on its way, so the end is compared with qFuzzyCompare
    // and given time to arrive.
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(tile->scale(), 1.1); }, 3s));
    // The tile starts at 200, 150, so this point is well outside it even when it is enlarged.
    h.moveTo({5, 5});
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(tile->scale(), 1.0); }, 3s));
    EXPECT_FALSE(visible("playOverlay"));
}

TEST_F(ContentTileQml, ASelectedTileStaysEnlargedUntilDeselected)
{
    // Makes the item a favourite as well, so the missing star below comes from the selection and
    // not from the index.
    FavoriteIndex::instance().setIds({QStringLiteral("m2")});
    load(R"({ "id": "m2", "name": "Ronin", "logo": "" })", true, true);
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(tile->scale(), 1.1); }, 3s));
    EXPECT_TRUE(visible("checkBadge"));
    EXPECT_FALSE(visible("starBadge"));
    EXPECT_EQ(tile->property("heroTag").toString(), "sel-m2");

    // Pointer in and out, focus in and away: still enlarged, never the overlay.
    h.hover(tile);
    EXPECT_FALSE(visible("playOverlay"));
    tile->forceActiveFocus();
    h.moveTo({5, 5});
    h.find("elsewhere")->forceActiveFocus();
    // Gives a wrong shrink time to show; checked at once, the scale could still read 1.1 at the
    // start of the way back.
    h.settle(300);
    EXPECT_DOUBLE_EQ(tile->scale(), 1.1);

    h.root()->setProperty("selected", false);
    ASSERT_TRUE(waitFor([&] { return qFuzzyCompare(tile->scale(), 1.0); }, 3s));
    EXPECT_TRUE(visible("starBadge")) << "a favourite shows its star once deselected";
    EXPECT_EQ(tile->property("heroTag").toString(), "m2");
}

TEST_F(ContentTileQml, AChannelTileNeverShowsThePlayOverlay)
{
    load(R"({ "id": "c1", "name": "TF1" })", false);
    h.hover(tile);
    EXPECT_FALSE(visible("playOverlay"));
    EXPECT_EQ(tile->property("heroTag").toString(), "no-hero-c1");
    // The channel share applied to the tile: 240 * 0.6 = 144, give or take one for rounding.
    EXPECT_NEAR(h.find("picture")->height(), 240 * 0.6, 1);
}

TEST_F(ContentTileQml, KeyboardFocusActsLikeARemote)
{
    load(R"({ "id": "m3", "name": "Alien" })");
    tile->forceActiveFocus();
    h.settle();
    // The tile's look property holds an object whose active flag must follow the keyboard focus as
    // it follows the pointer.
    EXPECT_TRUE(tile->property("look").value<QObject *>()->property("active").toBool());
    // Return and the keypad's Enter are separate key codes, and each must count as one tap. The
    // click makes three, and the long press after it must not add a fourth.
    h.key(Qt::Key_Return);
    h.key(Qt::Key_Enter);
    EXPECT_EQ(h.root()->property("taps").toInt(), 2);
    h.click(tile);
    EXPECT_EQ(h.root()->property("taps").toInt(), 3);
    h.pressAndHold(tile);
    EXPECT_EQ(h.root()->property("longPresses").toInt(), 1);
    EXPECT_EQ(h.root()->property("taps").toInt(), 3);
}
