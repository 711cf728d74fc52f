// The mouse wheel over the home screen's lists, with wheel events sent through the window and
// the app's mouse actions installed: one notch scrolls the grid under the pointer by its own
// step, a notch over a row leaves the grid alone, and the wheel's bound action (a page of the
// focused grid) applies only where no list lies under the pointer.

#include "core/input/appinput.h"
#include "core/state/statecontainer.h"
#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// A grid of 300 channels on the left, a home row of 40 under it, and a bare panel on the right.
const char *const kScene = R"qml(
import QtQuick
import Kelm.Core
import Kelm.Ui
import Kelm.Home
Item {
    width: 1200; height: 800
    ListModel { id: channels }
    Component.onCompleted: {
        for (let i = 0; i < 300; ++i)
            channels.append({ itemId: "c" + i, name: "Chaîne " + i, logo: "", favorite: false, selected: false })
        grid.forceActiveFocus()
    }
    ContentGrid {
        id: grid; objectName: "grid"
        x: 0; y: 0; width: 900; height: 500
        posterStyle: false
        model: channels
    }
    HomeRow {
        objectName: "row"
        x: 0; y: 520; width: 900
        title: "Récents"
        model: 40
        delegate: Item { width: 150; height: 200 }
    }
    Item { objectName: "bare"; x: 920; y: 0; width: 280; height: 800 }
}
)qml";

struct WheelTest : ::testing::Test {
    StateContainer container;
    QmlHarness h;
    QQuickItem *grid = nullptr;
    QQuickItem *row = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(h.load(kScene)) << h.error().toStdString();
        wrapWithMouseActions(h.window());
        grid = h.find(QStringLiteral("grid"))->property("view").value<QQuickItem *>();
        row = h.find(QStringLiteral("homeRowList"));
        ASSERT_TRUE(grid && row);
        ASSERT_TRUE(waitFor([&] { return grid->hasActiveFocus() && grid->property("count").toInt() == 300; }));
    }
    // One notch down (towards the user) over a window point, as the platform sends it.
    void notch(QPointF at)
    {
        QWheelEvent wheel(at, h.window()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized);
        QCoreApplication::sendEvent(h.window(), &wheel);
    }
    double gridY() const { return grid->property("contentY").toReal() - grid->property("originY").toReal(); }
    int current() const { return grid->property("currentIndex").toInt(); }
    bool settled(QQuickItem *view) const
    {
        return !view->property("moving").toBool() && !view->property("flicking").toBool();
    }
};

} // namespace

TEST_F(WheelTest, ANotchScrollsTheListUnderThePointerAndPagesOnlyWhereNoListIs)
{
    const double page = grid->height();
    ASSERT_EQ(current(), 0);

    // Over the grid: it scrolls by less than a page, and its current cell stays.
    const double gridBefore = gridY();
    notch(QPointF(450, 250));
    ASSERT_TRUE(waitFor([&] { return gridY() > gridBefore && settled(grid); }, 3s)) << gridY();
    EXPECT_LT(gridY() - gridBefore, page) << "a notch is not a page";
    EXPECT_EQ(current(), 0) << "no page action under a list";

    // Over the row (a list that scrolls sideways): the grid neither scrolls nor pages.
    const double gridAfterFirst = gridY();
    notch(row->mapToScene(QPointF(row->width() / 2, row->height() / 2)));
    spinFor(300ms);
    EXPECT_DOUBLE_EQ(gridY(), gridAfterFirst);
    EXPECT_EQ(current(), 0);

    // Over a place with no list: the bound action, a page of the focused grid.
    notch(QPointF(1000, 400));
    ASSERT_TRUE(waitFor([&] { return current() > 0; }, 3s)) << "the wheel's page down";
    const int columns = h.find(QStringLiteral("grid"))->property("columns").toInt();
    const int rows = std::max(1, int(grid->height() / grid->property("cellHeight").toReal()));
    EXPECT_EQ(current(), columns * rows) << "a whole page of cells at once";
}
