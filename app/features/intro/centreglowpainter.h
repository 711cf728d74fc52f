#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// A soft disc of light in the middle of the item: the colour at 0.45 × intensity in the
// centre, fading to nothing at the radius. Nothing is drawn while intensity is 0 or less.
class CentreGlowPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal intensity READ intensity WRITE setIntensity NOTIFY intensityChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit CentreGlowPainter(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal intensity() const { return m_intensity; }
    void setIntensity(qreal intensity);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void radiusChanged();
    void intensityChanged();
    void colorChanged();

private:
    qreal m_radius = 280;
    qreal m_intensity = 0;
    QColor m_color{0x1A, 0x40, 0x80};
};

} // namespace kelm
