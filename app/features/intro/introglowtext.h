#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// One line of the intro's lettering: filled with one colour or a diagonal gradient (top
// left to bottom right), under glows that cast no offset ({color, blur} each, blur as a
// design tool's blur radius). The line is one font size high; `padding` leaves room for
// the glows on every side, so the item is that much larger than its text.
class IntroGlowText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(QVariantList shadows READ shadows WRITE setShadows NOTIFY shadowsChanged)
    Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY paddingChanged)
    // The text's own box, without the padding.
    Q_PROPERTY(qreal textWidth READ textWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal textHeight READ textHeight NOTIFY layoutChanged)

public:
    explicit IntroGlowText(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList &colors);
    QVariantList shadows() const { return m_shadows; }
    void setShadows(const QVariantList &shadows);
    qreal padding() const { return m_padding; }
    void setPadding(qreal padding);
    qreal textWidth() const { return m_textSize.width(); }
    qreal textHeight() const { return m_textSize.height(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void colorsChanged();
    void shadowsChanged();
    void paddingChanged();
    void layoutChanged();

private:
    void relayout();
    // The glyphs blurred at one blur radius, tinted, cached by radius and colour.
    const QImage &glowImage(int blurRadius, QRgb colour);
    void drawGlow(QPainter *painter, const QColor &colour, qreal blurRadius);

    QString m_text;
    QFont m_font;
    QVariantList m_colors;
    QVariantList m_shadows;
    qreal m_padding = 0;
    QSizeF m_textSize;
    QPainterPath m_glyphs;
    QHash<quint64, QImage> m_glows;
};

} // namespace kelm
