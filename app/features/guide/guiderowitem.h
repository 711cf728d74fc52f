#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <set>

class QImage;
class QSGNode;
class QSGSimpleTextureNode;

namespace kelm {

class GuideController;

// One channel's row of the guide grid, as wide as the whole time axis: a single scene-graph
// item that draws the row's cells from the grid's cached layout, not one QML item per
// programme. It paints the row in tiles of a few hours, only those near the visible part
// (viewportX, viewportWidth), and keeps them while the grid scrolls; a row whose focus or
// selection changed, or a new layout, repaints that row's tiles and nothing else.
class GuideRowItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::GuideController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(double viewportX READ viewportX WRITE setViewportX NOTIFY viewportChanged)
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY viewportChanged)

public:
    // Width of a painted tile: four hours.
    static constexpr int TileWidth = 960;

    explicit GuideRowItem(QQuickItem *parent = nullptr);
    ~GuideRowItem() override;

    GuideController *controller() const { return m_controller; }
    void setController(GuideController *controller);
    int row() const { return m_row; }
    void setRow(int row);
    double viewportX() const { return m_viewportX; }
    void setViewportX(double x);
    double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double width);

    // The tiles that are painted now, and how many times this row painted one (for tests).
    int tileCount() const { return int(m_tiles.size()); }
    int paintedTiles() const { return m_paintedTiles; }

    // One tile of a row as the scene graph gets it; public for the benchmarks.
    static QImage paintTile(GuideController &controller, int row, int tile, qreal devicePixelRatio);

Q_SIGNALS:
    void controllerChanged();
    void rowChanged();
    void viewportChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;

private:
    void repaint();

    QPointer<GuideController> m_controller;
    int m_row = -1;
    double m_viewportX = 0;
    double m_viewportWidth = 0;
    bool m_dirty = true;
    int m_paintedTiles = 0;
    // Tile index -> its node, a child of the item's root node.
    std::map<int, QSGSimpleTextureNode *> m_tiles;
    // Tiles to paint anew (the row changed).
    std::set<int> m_stale;
};

} // namespace kelm
