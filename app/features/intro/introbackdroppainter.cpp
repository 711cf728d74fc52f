#include "features/intro/introbackdroppainter.h"

#include "core/theme/introbackdrop.h"

namespace kelm {

IntroBackdropPainter::IntroBackdropPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
    // Painted once per size: a resize is the only change.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void IntroBackdropPainter::paint(QPainter *painter)
{
    paintIntroBackdrop(*painter, QRectF(0, 0, width(), height()));
}

} // namespace kelm
