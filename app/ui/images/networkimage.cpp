/*
 * Loads an image through ImageLoader and paints it scaled into the item. A new source or
 * cacheWidth leads to reload, which bumps the generation, tries the cache and otherwise starts the
 * loadAsync coroutine. Each outcome goes through setState, which stores the image and notifies
 * QML. A new fit, radius or squareBottom needs no loading and just repaints what is stored.
 */
#include "ui/images/networkimage.h"

#include "ui/images/imageloader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kelm {

NetworkImage::NetworkImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void NetworkImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    Q_EMIT shapeChanged();
    update();
}

void NetworkImage::setSquareBottom(bool on)
{
    if (on == m_squareBottom)
        return;
    m_squareBottom = on;
    Q_EMIT shapeChanged();
    update();
}

void NetworkImage::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    // QML assigns properties one by one while the item is built; leaving the load to
    // componentComplete gives one fetch with the final address and width.
    if (isComponentComplete())
        reload();
}

void NetworkImage::setCacheWidth(int width)
{
    // Normalised before the comparison, so that 0 followed by -1 counts as the same width and
    // starts no second fetch.
    if (width <= 0)
        width = ImageLoader::defaultCacheWidth;
    if (width == m_cacheWidth)
        return;
    m_cacheWidth = width;
    Q_EMIT cacheWidthChanged();
    if (isComponentComplete())
        reload();
}

void NetworkImage::setFit(Fit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    Q_EMIT fitChanged();
    update();
}

void NetworkImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void NetworkImage::reload()
{
    ++m_generation; // a result still on its way for the old address is dropped
    m_interest.reset();
    if (m_source.trimmed().isEmpty()) {
        setState(Status::Empty, {}, false);
        return;
    }
    // A known image shows in the first frame, without placeholder or fade.
    if (QImage hit = ImageLoader::instance().cached(m_source, m_cacheWidth); !hit.isNull()) {
        setState(Status::Ready, std::move(hit), false);
        return;
    }
    setState(Status::Loading, {}, false);
    m_interest = std::make_shared<int>(0);
    loadAsync(m_generation, m_source, m_cacheWidth, m_interest);
}

QCoro::Task<> NetworkImage::loadAsync(quint64 generation, QString source, int cacheWidth,
                                      std::weak_ptr<const void> interest)
{
    // The item may be deleted while the fetch runs, so after co_await the members are reached
    // through self only, once it is known not to be null.
    QPointer<NetworkImage> self(this);
    QCoro::Task<Result<QImage>> loading = ImageLoader::instance().load(source, cacheWidth, interest);
    Result<QImage> image = co_await std::move(loading);
    if (!self || self->m_generation != generation)
        co_return;
    // Reached by the current generation only: an outdated result clearing this would take the
    // interest away from the newer fetch.
    self->m_interest.reset();
    if (image)
        self->setState(Status::Ready, std::move(image.value()), true);
    else
        self->setState(Status::Failed, {}, false);
}

void NetworkImage::setState(Status status, QImage image, bool arrivedLate)
{
    // Worked out before m_image is overwritten. A new picture under an unchanged Ready status
    // counts too, as imageSize is notified through statusChanged.
    const bool changed = status != m_status || image.cacheKey() != m_image.cacheKey();
    m_image = std::move(image);
    if (arrivedLate != m_arrivedLate) {
        m_arrivedLate = arrivedLate;
        Q_EMIT arrivedLateChanged();
    }
    m_status = status;
    update();
    if (changed)
        Q_EMIT statusChanged();
}

QRectF NetworkImage::targetRect(const QSizeF &box, const QSize &image, Fit fit)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    if (fit == Fit::Cover)
        return {QPointF(0, 0), box};
    // A 400x200 image in a 300x300 box becomes 300x150 and starts at (0, 75).
    const QSizeF fitted = QSizeF(image).scaled(box, Qt::KeepAspectRatio);
    return {QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted};
}

QRectF NetworkImage::sourceRect(const QSizeF &box, const QSize &image, Fit fit)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    if (fit == Fit::Contain)
        return {QPointF(0, 0), QSizeF(image)};
    // Cover: the largest centred part of the image with the box's proportions.
    const QSizeF part = box.scaled(QSizeF(image), Qt::KeepAspectRatio);
    // A 300x300 box over a 400x200 image shows a 200x200 part starting at (100, 0).
    return {QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part};
}

void NetworkImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QSizeF box = size();
    const QRectF target = targetRect(box, m_image.size(), m_fit);
    if (target.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Low filter quality: bilinear, nothing finer.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), box), m_radius, m_radius);
        // In a box 200 high, the added rectangle covers y 100 to 200: it fills the bottom corners
        // back in and leaves the top ones round.
        if (m_squareBottom)
            clip = clip.united([&] {
                QPainterPath bottom;
                bottom.addRect(QRectF(0, box.height() / 2, box.width(), box.height() / 2));
                return bottom;
            }());
        painter->setClipPath(clip);
    }
    painter->drawImage(target, m_image, sourceRect(box, m_image.size(), m_fit));
}

} // namespace kelm
