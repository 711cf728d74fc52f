/*
 * Paints a guide row as image tiles and hands them to the scene graph as textures. The setters
 * draw nothing: they store a value and request an update, and a change to what the row shows also
 * sets m_dirty, while a viewport move does not. On the next frame updatePaintNode works out which
 * tiles the viewport needs, reuses textures that still hold and has paintTile draw the rest, cell
 * by cell through paintCell. m_tiles mirrors the children of the current root node, so the two
 * must change together.
 */
#include "features/guide/guiderowitem.h"

#include "catalogue/guide/grid/guidegeometry.h"
#include "core/theme/darktheme.h"
#include "features/guide/guidecontroller.h"
#include "playback/appstate.h"
#include "ui/icons/icons.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

using GuideGeometry::PixelsPerMinute;
using GuideGeometry::RowHeight;

// The guide's cell colours, named from the theme once.
struct CellPalette {
    QColor filler, shadeEven, shadeOdd, title, time, pastTitle, pastTime, replayIcon;
    QColor live, liveEdge, liveTime, selected, selectedEdge, focus, strongTitle, noInfo;

    // The palette is built on the first call and kept for the life of the process, so later calls
    // cost nothing. Initialisation of a local static is thread-safe in C++, which matters because
    // painting can happen on a render thread.
    static const CellPalette &get()
    {
        static const CellPalette palette = [] {
            const DarkTheme t = buildDarkTheme(QColor());
            CellPalette p;
            p.filler = t.card;
            p.shadeEven = t.cardRaised;
            p.shadeOdd = t.surfaceHigh;
            p.title = t.textSoft;
            p.time = t.textSecondary;
            p.pastTitle = t.textMuted;
            p.pastTime = t.textFaint;
            p.replayIcon = t.caution;
            p.live = t.info;
            // Live and selected fills are translucent, so they tint the row shade painted beneath
            // them instead of replacing it; their edges use opaque colours.
            p.live.setAlphaF(0.28f);
            p.liveEdge = t.info;
            p.liveTime = t.infoText;
            p.selected = t.caution;
            p.selected.setAlphaF(0.38f);
            p.selectedEdge = t.onSurface;
            p.focus = t.favourite;
            p.strongTitle = t.onSurface;
            p.noInfo = t.textSecondary;
            return p;
        }();
        return palette;
    }
};

QString hhmm(qint64 ms, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(ms, zone).toString(QStringLiteral("HH:mm"));
}

// The text in at most `maxLines` lines of the rect's width, the last one cut with an ellipsis;
// returns the height used.
qreal drawLines(QPainter &p, const QRectF &rect, const QString &text, int maxLines)
{
    const QFontMetricsF metrics(p.font());
    QTextLayout layout(text, p.font());
    // QTextLayout serves here just to find the line breaks; the text itself is drawn with
    // drawText. Lines may be created only between beginLayout and endLayout, so both exits from
    // the loop are breaks that reach endLayout.
    layout.beginLayout();
    qreal y = rect.top();
    for (int line = 0; line < maxLines; ++line) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        // The width has to be set before the line is asked for its start and length, since it
        // decides where the text wraps.
        l.setLineWidth(rect.width());
        // A line is the last one when the next would not fit. With a line spacing of 16 and a rect
        // from 0 to 30, the first line already is, because 0 + 32 > 30. The first line is drawn
        // even in a rect too low for it.
        const bool last = line == maxLines - 1 || y + 2 * metrics.lineSpacing() > rect.bottom();
        QString shown = text.mid(l.textStart(), l.textLength()).trimmed();
        // The ellipsis is made from the whole remaining text, not from this line's words: a line
        // that wrapped neatly would fit its width and show no sign that text was cut.
        if (last && l.textStart() + l.textLength() < text.size())
            shown = metrics.elidedText(text.mid(l.textStart()), Qt::ElideRight, rect.width());
        p.drawText(QPointF(rect.left(), y + metrics.ascent()), shown);
        y += metrics.lineSpacing();
        if (last)
            break;
    }
    layout.endLayout();
    return y - rect.top();
}

// Paints from back to front: background, live and selected tints, focus frame, then text.
// backgroundOpacity applies to the fills and edge bars, while the frame and the text stay fully
// opaque. The rect may reach beyond the image on either side, where the painter clips it. A null
// programme gets no text.
void paintCell(QPainter &p, const QRectF &r, const GuideCellStates states, const EpgProgramme *programme,
               const QTimeZone &zone, double backgroundOpacity)
{
    const CellPalette &c = CellPalette::get();
    const bool odd = states.testFlag(GuideCellState::OddRow);
    if (states.testAnyFlags(GuideCellState::Filler | GuideCellState::NoInfo)) {
        p.setOpacity(backgroundOpacity);
        // The fills stop one pixel short at the right and bottom, which leaves a transparent line
        // between neighbouring cells.
        p.fillRect(r.adjusted(0, 0, -1, -1), c.filler);
        p.setOpacity(1);
    } else {
        // Past cells halve just their shade: with a background opacity of 0.8 it is painted at
        // 0.4, and the opacity is back at 0.8 for the tints that follow.
        p.setOpacity(backgroundOpacity * (states.testFlag(GuideCellState::Past) ? 0.5 : 1.0));
        p.fillRect(r.adjusted(0, 0, -1, -1), odd ? c.shadeOdd : c.shadeEven);
        p.setOpacity(backgroundOpacity);
        if (states.testFlag(GuideCellState::Live)) {
            p.fillRect(r.adjusted(0, 0, -1, -1), c.live);
            p.fillRect(QRectF(r.left(), r.top(), 3, r.height() - 1), c.liveEdge);
        }
        if (states.testFlag(GuideCellState::Selected)) {
            p.fillRect(r.adjusted(0, 0, -1, -1), c.selected);
            p.fillRect(QRectF(r.left(), r.top(), r.width() - 1, 2), c.selectedEdge);
            // The bar is 2 high and starts 3 above the bottom, so it ends on the last filled pixel
            // and keeps the separating line free.
            p.fillRect(QRectF(r.left(), r.bottom() - 3, r.width() - 1, 2), c.selectedEdge);
        }
        p.setOpacity(1);
    }
    if (states.testFlag(GuideCellState::Focused)) {
        p.setPen(QPen(c.focus, 3));
        p.setBrush(Qt::NoBrush);
        // The pen is 3 wide and centred on the path, so an inset of 1.5 puts its outer edge on the
        // cell's left and top, and 2.5 puts it on the end of the fill at the right and bottom.
        p.drawRect(r.adjusted(1.5, 1.5, -2.5, -2.5));
    }
    // A narrow cell keeps its background and focus frame but gets no text.
    if (!programme || r.width() < 14)
        return;

    const QRectF text = r.adjusted(8, 6, -8, -6);
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    font.setBold(states.testAnyFlags(GuideCellState::Live | GuideCellState::Selected));
    p.setFont(font);
    const bool live = states.testFlag(GuideCellState::Live);
    const bool past = states.testFlag(GuideCellState::Past);
    p.setPen(live ? c.strongTitle : past ? c.pastTitle : c.title);
    const bool timeLine = states.testFlag(GuideCellState::TimeLine);
    // With a time line the title gives up the lowest 16 pixels, so that its second line does not
    // run into the times.
    drawLines(p, timeLine ? text.adjusted(0, 0, 0, -16) : text, programme->title, 2);
    if (!timeLine)
        return;
    QFont small = QGuiApplication::font();
    small.setPixelSize(11);
    qreal x = text.left();
    const qreal baseline = text.bottom() - 3;
    if (past) {
        QFont icon(Icons::fontFamily());
        icon.setPixelSize(12);
        p.setFont(icon);
        p.setPen(c.replayIcon);
        p.drawText(QPointF(x, baseline), Icons::glyphForName(QStringLiteral("replay")));
        // The icon moves the times 16 pixels to the right; the elision below measures from x, so
        // they get that much less room.
        x += 16;
    }
    p.setFont(small);
    p.setPen(live ? c.liveTime : past ? c.pastTime : c.time);
    const QString times = hhmm(programme->start, zone) + QStringLiteral(" - ") + hhmm(programme->end, zone);
    p.drawText(QPointF(x, baseline), QFontMetricsF(small).elidedText(times, Qt::ElideRight, text.right() - x));
}

} // namespace

GuideRowItem::GuideRowItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode and the row would stay blank.
    setFlag(ItemHasContents);
}

// The nodes in m_tiles belong to the scene graph through their root node, so they are not deleted
// here.
GuideRowItem::~GuideRowItem() = default;

void GuideRowItem::setController(GuideController *controller)
{
    if (controller == m_controller)
        return;
    // The previous controller may live on; without the disconnect its signals would keep
    // repainting this row.
    if (m_controller)
        m_controller->disconnect(this);
    m_controller = controller;
    if (controller) {
        // The signal carries a row number, and rows other than this one ignore it. m_row is read
        // when the signal arrives, so the connection stays right after setRow.
        connect(controller, &GuideController::rowChanged, this, [this](int row) {
            if (row == m_row)
                repaint();
        });
        connect(controller, &GuideController::rowsReset, this, &GuideRowItem::repaint);
        connect(controller, &GuideController::backgroundOpacityChanged, this, &GuideRowItem::repaint);
    }
    repaint();
    Q_EMIT controllerChanged();
}

void GuideRowItem::setRow(int row)
{
    if (row == m_row)
        return;
    m_row = row;
    repaint();
    Q_EMIT rowChanged();
}

void GuideRowItem::setViewportX(double x)
{
    if (x == m_viewportX)
        return;
    m_viewportX = x;
    // Tiles already painted move with the row; only new ones are painted.
    update();
    Q_EMIT viewportChanged();
}

void GuideRowItem::setViewportWidth(double width)
{
    if (width == m_viewportWidth)
        return;
    m_viewportWidth = width;
    // A new width changes which tiles are needed, not what they show, so painted tiles are kept
    // here as well.
    update();
    Q_EMIT viewportChanged();
}

// Marks what is painted as out of date; the painting waits for updatePaintNode. Several calls
// before the next frame therefore cost one repaint.
void GuideRowItem::repaint()
{
    m_dirty = true;
    update();
}

// Tile n covers the pixels from n * TileWidth up to (n + 1) * TileWidth of the row. The image is
// sized in device pixels but painted in logical ones: at a ratio of 1.5 it is 1440 pixels wide and
// still drawn as 960. A row outside the grid gives a fully transparent image.
QImage GuideRowItem::paintTile(GuideController &controller, int row, int tile, qreal devicePixelRatio)
{
    QImage image(QSize(int(std::ceil(TileWidth * devicePixelRatio)), int(std::ceil(RowHeight * devicePixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    GuideGrid &grid = controller.grid();
    if (row < 0 || row >= grid.rowCount())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qint64 now = controller.clock().nowMs();
    const GuideRowLayout &layout = grid.row(row);
    // At four pixels a minute, which 960 pixels for four hours gives, tile 2 covers minutes 480 to
    // 720.
    const qint32 fromMinute = tile * TileWidth / PixelsPerMinute;
    const qint32 toMinute = (tile + 1) * TileWidth / PixelsPerMinute;
    const auto [first, last] = layout.cellsBetween(fromMinute, toMinute);
    const QTimeZone &zone = grid.window().zone();
    const double tileLeft = double(tile) * TileWidth;
    for (int i = first; i < last; ++i) {
        const GuideCell &cell = layout.cells()[size_t(i)];
        // Cell positions count from the start of the row, so the tile's left edge is subtracted. A
        // cell crossing a border is painted in both tiles: one from minute 450 to 510 starts at
        // 840 in tile 1 and at -120 in tile 2, and the two halves meet.
        const QRectF rect(double(cell.x) * PixelsPerMinute - tileLeft, 0, double(cell.width) * PixelsPerMinute,
                          RowHeight);
        const GuideCellStates states = grid.cellStates({row, i}, now);
        paintCell(p, rect, states, layout.programmeOf(i), zone, controller.backgroundOpacity());
        if (states.testFlag(GuideCellState::NoInfo)) {
            // Across a whole row: said again at the start of every tile, so it shows wherever
            // the row is scrolled to.
            QFont font = QGuiApplication::font();
            font.setPixelSize(13);
            font.setItalic(true);
            p.setFont(font);
            p.setPen(CellPalette::get().noInfo);
            p.drawText(QRectF(12, 0, TileWidth - 24, RowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       currentUiText(QStringLiteral("guide_no_info")));
        }
    }
    return image;
}

// Qt may call this on the render thread while the GUI thread waits, which is why the members can
// be used here without a lock. It returns the old node untouched when nothing changed, a new root
// node otherwise, or null when there is nothing to show.
QSGNode *GuideRowItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // A new item node (the first frame, or the scene graph dropped the old one with its tiles).
    if (!oldNode)
        m_tiles.clear();
    if (m_dirty) {
        m_stale.clear();
        for (const auto &[index, node] : m_tiles)
            m_stale.insert(index);
        m_dirty = false;
    }
    if (!m_controller || m_row < 0 || m_row >= m_controller->grid().rowCount() || !window()) {
        delete oldNode;
        m_tiles.clear();
        m_stale.clear();
        return nullptr;
    }

    // The tiles under the viewport and one on each side, so that a scroll step finds its
    // next tile painted.
    const int lastTile = std::max(0, int(std::ceil(width() / TileWidth)) - 1);
    const int from = std::clamp(int(std::floor(m_viewportX / TileWidth)) - 1, 0, lastTile);
    const int to = std::clamp(int(std::floor((m_viewportX + m_viewportWidth) / TileWidth)) + 1, 0, lastTile);
    // The map is sorted and was filled without gaps, so equal ends and an equal count prove that
    // it holds exactly this range.
    bool same = oldNode && m_stale.empty() && !m_tiles.empty() && m_tiles.begin()->first == from
                && m_tiles.rbegin()->first == to && int(m_tiles.size()) == to - from + 1;
    if (same)
        return oldNode;

    // A new node for the row, given to the scene graph whole: the software renderer does not
    // show tiles added under a node it already has. Tiles that are still good keep their
    // texture; the others are painted.
    auto *root = new QSGNode;
    std::map<int, QSGSimpleTextureNode *> tiles;
    const qreal dpr = window()->effectiveDevicePixelRatio();
    for (int tile = from; tile <= to; ++tile) {
        auto *node = new QSGSimpleTextureNode;
        const auto kept = m_tiles.find(tile);
        if (kept != m_tiles.end() && !m_stale.count(tile)) {
            // Ownership moves from the old node to the new one. If the old node kept it, deleting
            // the old root below would destroy a texture still in use.
            kept->second->setOwnsTexture(false);
            node->setTexture(kept->second->texture());
        } else {
            node->setTexture(window()->createTextureFromImage(paintTile(*m_controller, m_row, tile, dpr)));
            ++m_paintedTiles;
        }
        node->setOwnsTexture(true);
        node->setRect(QRectF(double(tile) * TileWidth, 0, TileWidth, RowHeight));
        root->appendChildNode(node);
        tiles[tile] = node;
    }
    // The old node goes with its tiles and the textures they still own.
    delete oldNode;
    m_tiles = std::move(tiles);
    m_stale.clear();
    return root;
}

} // namespace kelm
