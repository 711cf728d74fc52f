/*
 * Computes column count, tile width and paging target from plain numbers, keeping no state.
 */
#include "ui/tiles/contentgridgeometry.h"

#include <algorithm>
#include <cmath>

namespace kelm {

int ContentGridGeometry::columns(qreal width, qreal maxTileWidth)
{
    // Written as negations so that NaN also ends up here.
    if (!(width > 0) || !(maxTileWidth > 0))
        return 1;
    // Width 900 with tiles of 180: 900 / 200 = 4.5 gives 5 columns, which tileWidth makes 164
    // wide.
    return std::max(1, int(std::ceil(width / (maxTileWidth + Spacing))));
}

qreal ContentGridGeometry::tileWidth(qreal width, int columns)
{
    columns = std::max(1, columns);
    return std::max<qreal>(0, (width - Spacing * (columns - 1)) / columns);
}

int ContentGridGeometry::pagedIndex(int current, int count, int perPage, bool down)
{
    if (count <= 0)
        return -1;
    const int step = std::max(1, perPage);
    const int next = down ? current + step : current - step;
    return std::clamp(next, 0, count - 1);
}

} // namespace kelm
