/*
 * Draws the scene's stars for the current progress, asking for each one's mark and skipping those
 * that have none. A mark is drawn as a round-capped line from its tail to its point when it is a
 * streak, and as a filled dot otherwise. Nothing is kept between frames, so a repaint depends on
 * the scene, the progress and the item's size alone.
 */
#include "features/intro/starfieldpainter.h"

#include "features/intro/introscene.h"

#include <QPainter>

namespace kelm {

StarfieldPainter::StarfieldPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void StarfieldPainter::setScene(IntroScene *scene)
{
    if (scene == m_scene)
        return;
    m_scene = scene;
    Q_EMIT sceneChanged();
    update();
}

void StarfieldPainter::setProgress(qreal progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
    update();
}

void StarfieldPainter::paint(QPainter *painter)
{
    if (!m_scene)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QSizeF area(width(), height());
    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    for (const intro::IntroStar &star : m_scene->data().stars) {
        const std::optional<intro::StarMark> mark = intro::starMark(star, m_progress, area);
        if (!mark)
            continue;
        const QColor colour(220, 210, 190, mark->alpha);
        if (mark->streak) {
            pen.setColor(colour);
            pen.setWidthF(mark->strokeWidth);
            painter->setPen(pen);
            painter->drawLine(mark->tail, mark->point);
        } else {
            // An earlier streak leaves its pen on the painter, which would outline the dot.
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            painter->drawEllipse(mark->point, mark->radius, mark->radius);
        }
    }
}

} // namespace kelm
