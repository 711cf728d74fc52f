/*
 * Checks the border sweep at three levels: which fractions of the perimeter are painted, the path
 * made from a stretch of the outline, and the pixels that come out. The fractions run from 0 to 1,
 * while the path takes distances along the outline, up to 400 for a square of side 100. Both start
 * at the top left corner and go clockwise, so the expected pixels can be worked out by hand.
 */
#include "ui/controls/bordersweeppainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using kelm::BorderSweepPainter;

namespace {

using Pieces = QList<QPair<qreal, qreal>>;

void expectPieces(const Pieces &actual, const Pieces &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        // The tolerance absorbs rounding: 0.9 + 0.25 - 1 is not exactly 0.15 in binary floating
        // point.
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << "piece " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << "piece " << i;
    }
}

// Renders the sweep of a 150-pixel square (stroke 10) on white, for reading pixels.
QImage render(qreal progress)
{
    QImage image(150, 150, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    BorderSweepPainter::draw(&painter, 150, progress, Qt::black);
    return image;
}

bool inked(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

} // namespace

TEST(BorderSweepPainter, AQuarterOfThePerimeterWrapsPastTheStart)
{
    expectPieces(BorderSweepPainter::pieces(0.0), {{0.0, 0.25}});
    expectPieces(BorderSweepPainter::pieces(0.5), {{0.5, 0.75}});
    expectPieces(BorderSweepPainter::pieces(0.75), {{0.75, 1.0}});
    // At 90 %: from 90 % to the end, then from the start to 15 %.
    expectPieces(BorderSweepPainter::pieces(0.9), {{0.9, 1.0}, {0.0, 0.15}});
}

TEST(BorderSweepPainter, OutlineFollowsTheSquareClockwiseFromTheTopLeft)
{
    // From 50 to 150 on a side of 100 means the right half of the top edge, then 50 down the right
    // edge. The corner has to be a point of its own, or the path would cut across it.
    const QPainterPath topAndRight = BorderSweepPainter::outlinePart(100, 50, 150);
    ASSERT_EQ(topAndRight.elementCount(), 3);
    EXPECT_EQ(QPointF(topAndRight.elementAt(0)), QPointF(50, 0));
    EXPECT_EQ(QPointF(topAndRight.elementAt(1)), QPointF(100, 0));
    EXPECT_EQ(QPointF(topAndRight.elementAt(2)), QPointF(100, 50));

    const QPainterPath lastStretch = BorderSweepPainter::outlinePart(100, 350, 400);
    EXPECT_EQ(lastStretch.currentPosition(), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(lastStretch.length(), 50);
}

TEST(BorderSweepPainter, DrawsTheWrappedQuarterWithAStrokeOfAFifteenth)
{
    const QImage at90 = render(0.9);
    // Left edge from 40 % of the height up to the corner, top edge to 60 % of the width.
    EXPECT_TRUE(inked(at90, 2, 20));
    // 0.9 lies 60 % of the way up the left edge, at y = 60, and 0.15 lies 60 % along the top edge,
    // at x = 90. So y = 55 and x = 80 are inside the sweep, y = 110 and x = 120 outside.
    EXPECT_TRUE(inked(at90, 2, 55));
    EXPECT_FALSE(inked(at90, 2, 110)) << "the lower left edge is not part of the sweep";
    EXPECT_TRUE(inked(at90, 80, 2));
    EXPECT_FALSE(inked(at90, 120, 2));
    EXPECT_FALSE(inked(at90, 147, 75)) << "the right edge is not part of the sweep";
    // Stroke width 150 / 15 = 10, centred on the outline: 5 pixels inside.
    EXPECT_TRUE(inked(at90, 80, 4));
    EXPECT_FALSE(inked(at90, 80, 7));

    const QImage at0 = render(0.0);
    EXPECT_TRUE(inked(at0, 75, 2));
    EXPECT_FALSE(inked(at0, 147, 75));
    EXPECT_FALSE(inked(at0, 2, 75));
}
