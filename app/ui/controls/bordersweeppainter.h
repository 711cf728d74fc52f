#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPair>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// A quarter of a square's outline that chases round it clockwise from the top left corner:
// progress 0..1 places the start of the quarter along the outline.
class BorderSweepPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The square's side; the item may be larger so that the half of the stroke that lies
    // outside the square is not cut off. Zero or less: the item's width.
    Q_PROPERTY(qreal side READ side WRITE setSide NOTIFY sideChanged)

public:
    explicit BorderSweepPainter(QQuickItem *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal side() const { return m_side; }
    void setSide(qreal side);

    void paint(QPainter *painter) override;

    // The visible pieces as [from, to] fractions of the perimeter; two when the quarter
    // wraps past the top left corner.
    static QList<QPair<qreal, qreal>> pieces(qreal progress);
    // The outline of a side x side square from one length along it to another.
    static QPainterPath outlinePart(qreal side, qreal fromLength, qreal toLength);
    // Draws the sweep into any painter (the item, tests, screenshots).
    static void draw(QPainter *painter, qreal side, qreal progress, const QColor &color);

Q_SIGNALS:
    void progressChanged();
    void colorChanged();
    void sideChanged();

private:
    qreal m_progress = 0;
    QColor m_color{0xFF448AFF};
    qreal m_side = 0;
};

} // namespace kelm
