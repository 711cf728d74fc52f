// The guide screen in a window, driven by keys as with a remote: it opens on the watched
// channel at now, arrows and pages move the focused programme (always on screen), Enter
// selects, a held Enter on a programme outside the archive shows the refusal bar, a move or a
// selection repaints only the rows it touches, and back closes. Pictures go to
// <build>/screenshots/guide-*.png.

#include "guidefixture.h"

#include "features/guide/guidecontroller.h"
#include "features/guide/guiderowitem.h"
#include "support/qmlharness.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <map>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

struct GuideScreenTest : GuideFixture {
    QmlHarness h;
    GuideController *guide = nullptr;
    QQuickItem *rows = nullptr;

    void load(QSize size)
    {
        h.window()->resize(size);
        ASSERT_TRUE(h.load(QStringLiteral(R"qml(
import QtQuick
import Kelm.Guide
GuideScreen { width: %1; height: %2; picksForPlayer: true }
)qml")
                               .arg(size.width())
                               .arg(size.height())
                               .toUtf8()))
            << h.error().toStdString();
        guide = h.root()->property("controller").value<GuideController *>();
        ASSERT_TRUE(guide);
        guide->setClock(clock);
        h.root()->setProperty("preview", QVariant::fromValue(ContentList{channels[1]}));
        rows = h.find("guideRows");
        ASSERT_TRUE(rows);
    }
    GuideRowItem *row(int index) { return h.find<GuideRowItem>(QStringLiteral("guideRow%1").arg(index)); }
    QQuickItem *rowsView() { return h.find("guideRowsView"); }
    // The focused row lies inside the rows' view.
    bool focusedRowShown()
    {
        QQuickItem *item = row(guide->focusRow());
        if (!item)
            return false;
        const QRectF r = item->mapRectToItem(rows, QRectF(0, 0, item->width(), item->height()));
        return r.top() >= -0.5 && r.bottom() <= rowsView()->height() + 0.5;
    }
    std::map<int, int> paintedByRow()
    {
        // A frame drawn now: what had to be painted is.
        (void)h.window()->grabWindow();
        std::map<int, int> out;
        for (int i = 0; i < 30; ++i)
            if (GuideRowItem *r = row(i); r && r->isVisible())
                out[i] = r->paintedTiles();
        return out;
    }
    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(h.window()->grabWindow().save(dir + QStringLiteral("/guide-") + name + QStringLiteral(".png")));
    }
    void holdEnter()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(h.window(), &press);
        spinFor(900ms);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(h.window(), &release);
        // The release counts once no press follows it at once (a held key repeats so).
        h.settle(150);
    }
};

} // namespace

TEST_F(GuideScreenTest, TheRemoteMovesThroughTheGridAndTheFocusStaysOnScreen)
{
    load({1280, 720});
    EXPECT_TRUE(h.find("guideSpinner")->isVisible()) << "the guide loads";
    EXPECT_EQ(h.find("guidePickProgramme")->property("text").toString(), QStringLiteral("Sélectionnez un programme"));
    loadGuide();
    ASSERT_TRUE(waitFor([&] { return row(1) != nullptr && guide->body() == GuideController::Grid; }));
    h.settle(100);
    ASSERT_TRUE(waitFor([&] { return rows->hasActiveFocus(); })) << "the grid takes the keys";

    // Opened on Sport, the channel watched, at the programme on air; now a third from the left.
    EXPECT_EQ(guide->focusRow(), 1);
    const double nowX = double(guide->grid().window().minutesFromStart(at(15))) * 4;
    EXPECT_NEAR(rowsView()->property("contentX").toDouble(), nowX - rowsView()->width() / 3, 1.0);
    EXPECT_EQ(h.find("guideTimeHeader")->property("contentX").toDouble(),
              rowsView()->property("contentX").toDouble())
        << "the time header follows the rows";
    ASSERT_TRUE(waitFor([&] { return row(1)->tileCount() > 0; }));
    shoot(QStringLiteral("open-1280x720"));

    // A move repaints the row the focus leaves and the row it comes to, nothing else.
    std::map<int, int> before = paintedByRow();
    h.key(Qt::Key_Down);
    h.settle(50);
    EXPECT_EQ(guide->focusRow(), 2);
    std::map<int, int> after = paintedByRow();
    for (const auto &[r, n] : after)
        if (before.count(r))
            EXPECT_EQ(n > before[r], r == 1 || r == 2) << "row " << r;

    // Down the channels a screenful at a time, and back up: the focused row is always shown.
    for (int i = 0; i < 6; ++i) {
        h.key(Qt::Key_PageDown);
        h.settle(30);
        EXPECT_TRUE(focusedRowShown()) << "page " << i;
    }
    EXPECT_EQ(guide->focusRow(), 29);
    EXPECT_NEAR(h.find("guideChannels")->property("contentY").toDouble(), rowsView()->property("contentY").toDouble(),
                0.5)
        << "the channel column follows the rows";
    for (int i = 0; i < 12; ++i)
        h.key(Qt::Key_Up);
    h.settle(30);
    EXPECT_EQ(guide->focusRow(), 17);
    EXPECT_TRUE(focusedRowShown());
    for (int i = 0; i < 6; ++i)
        h.key(Qt::Key_Right);
    h.settle(30);
    EXPECT_TRUE(focusedRowShown());
    const GuideCellRef focus = guide->grid().focus();
    const GuideCell &cell = guide->grid().row(focus.row).cells()[size_t(focus.cell)];
    const double x = rowsView()->property("contentX").toDouble();
    EXPECT_LT(cell.x * 4, x + rowsView()->width());
    EXPECT_GT(cell.end() * 4, x) << "the focused programme is on screen";

    // Enter selects: the header shows it.
    before = paintedByRow();
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return guide->hasSelection(); })) << "Enter selects once released";
    EXPECT_EQ(h.find("guideSelectedTitle")->property("text").toString(), guide->selectedTitle());
    EXPECT_TRUE(h.find("guideReplayHint")->isVisible());
    after = paintedByRow();
    for (const auto &[r, n] : after)
        if (before.count(r))
            EXPECT_EQ(n > before[r], r == guide->focusRow()) << "a selection repaints its row only, row " << r;
    shoot(QStringLiteral("selected-1280x720"));

    // Back closes the guide without a channel.
    h.key(Qt::Key_Escape);
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")});
    EXPECT_TRUE(navigator->finished.empty());
}

TEST_F(GuideScreenTest, AHeldEnterOutsideTheArchiveSaysSoAndInsideAsksForTheReplay)
{
    load({960, 540});
    loadGuide();
    ASSERT_TRUE(waitFor([&] { return row(1) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return rows->hasActiveFocus(); }));
    h.settle(50);

    // Sport keeps no archive: a held Enter on its programme says so.
    h.key(Qt::Key_Left); // Avant-match, over
    holdEnter();
    ASSERT_TRUE(waitFor([&] { return guide->barVisible(); }));
    EXPECT_TRUE(h.find("guideBar")->isVisible());
    EXPECT_EQ(guide->barText(), QStringLiteral("Ce programme n'est pas disponible en replay."));
    EXPECT_FALSE(guide->replayDialogOpen());
    EXPECT_FALSE(guide->hasSelection()) << "a long press selects nothing";
    shoot(QStringLiteral("refused-960x540"));

    // News keeps three days: the dialog asks, back closes it, the grid has the keys again.
    h.key(Qt::Key_Up);
    holdEnter();
    ASSERT_TRUE(waitFor([&] { return guide->replayDialogOpen(); }));
    h.settle(50);
    EXPECT_TRUE(h.find("guideReplayDialog")->isVisible());
    EXPECT_EQ(h.find("guideReplayText")->property("text").toString(),
              QStringLiteral("Lancer le replay de :\nMidi ?"));
    EXPECT_TRUE(waitFor([&] { return h.find("guideReplayLaunch")->hasActiveFocus(); }));
    shoot(QStringLiteral("replay-dialog-960x540"));
    h.key(Qt::Key_Escape);
    EXPECT_FALSE(guide->replayDialogOpen());
    EXPECT_TRUE(navigator->routes.isEmpty()) << "back closed the dialog, not the guide";
    EXPECT_TRUE(waitFor([&] { return rows->hasActiveFocus(); }));
}

TEST_F(GuideScreenTest, AnEmptyViewSaysSoOnceTheGuideHasLoaded)
{
    container->get(contentListProvider).publish(ContentListState::data(ContentList{}));
    load({1280, 720});
    EXPECT_TRUE(h.find("guideSpinner")->isVisible());
    EXPECT_FALSE(h.find("guideNoChannel")->isVisible());
    loadGuide();
    h.settle(20);
    EXPECT_FALSE(h.find("guideSpinner")->isVisible());
    EXPECT_TRUE(h.find("guideNoChannel")->isVisible());
    EXPECT_EQ(h.find("guideNoChannel")->property("text").toString(), QStringLiteral("Aucune chaîne trouvée"));
}
