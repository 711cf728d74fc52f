// The catalogue grids' geometry: columns, tile widths and paging.

#include "ui/tiles/contentgridgeometry.h"

#include <gtest/gtest.h>

using namespace kelm;

TEST(ContentGridGeometry, ColumnsAndTileWidths)
{
    struct Case {
        qreal width, maxTile;
        int columns;
        qreal tileWidth;
    };
    const Case cases[] = {
        {1000, 280, 4, 235},  // ceil(1000 / 300) = 4; (1000 - 60) / 4
        {1000, 320, 3, 320},  // ceil(1000 / 340) = 3; (1000 - 40) / 3
        {300, 280, 1, 300},   // exactly one poster and its gap
        {301, 280, 2, 140.5}, // a pixel more makes room for a second, narrower column
        {0, 280, 1, 0},       // not laid out yet
        {-5, 280, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const int columns = ContentGridGeometry::columns(c.width, c.maxTile);
        EXPECT_EQ(columns, c.columns);
        EXPECT_DOUBLE_EQ(ContentGridGeometry::tileWidth(c.width, columns), c.tileWidth);
    }
    // A poster of 235 px stands about 361.5 px high at the 0.65 ratio.
    EXPECT_NEAR(ContentGridGeometry::tileWidth(1000, 4) / 0.65, 361.5, 0.1);

    EXPECT_EQ(ContentGridGeometry::pagedIndex(2, 100, 12, true), 14);
    EXPECT_EQ(ContentGridGeometry::pagedIndex(95, 100, 12, true), 99);
    EXPECT_EQ(ContentGridGeometry::pagedIndex(5, 100, 12, false), 0);
    EXPECT_EQ(ContentGridGeometry::pagedIndex(0, 0, 12, true), -1);
}
