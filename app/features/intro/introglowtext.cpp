/*
 * Draws a line of text, filled with one colour or a diagonal gradient, over any number of blurred
 * glows. Text, font and padding go through relayout(), which rebuilds the glyph path and the
 * implicit size and empties the glow cache; colours and shadows only need a repaint. paint() lays
 * down the glows first, and drawGlow mixes each from cached images that glowImage makes on first
 * use.
 */
#include "features/intro/introglowtext.h"

#include "features/intro/introblur.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// Glows are kept at blur radii this far apart and cross-faded in between, so a pulsing
// glow costs a handful of blurs in all instead of one per frame.
constexpr int GlowStep = 5;

QColor toColour(const QVariant &v)
{
    if (v.canConvert<QColor>())
        return v.value<QColor>();
    // Text that names no colour gives an invalid one, and paint() skips a shadow with such a
    // colour.
    return QColor(v.toString());
}

} // namespace

IntroGlowText::IntroGlowText(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Gives the item a glyph path and an implicit size before any property is set.
    relayout();
}

void IntroGlowText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    relayout();
}

void IntroGlowText::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    Q_EMIT fontChanged();
    relayout();
}

void IntroGlowText::setColors(const QVariantList &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    Q_EMIT colorsChanged();
    update();
}

void IntroGlowText::setShadows(const QVariantList &shadows)
{
    if (shadows == m_shadows)
        return;
    m_shadows = shadows;
    Q_EMIT shadowsChanged();
    // The glow cache is keyed by radius and colour, so its images stay valid when the shadows
    // change.
    update();
}

void IntroGlowText::setPadding(qreal padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    Q_EMIT paddingChanged();
    relayout();
}

void IntroGlowText::relayout()
{
    const QFontMetricsF metrics(m_font);
    // One font size high, the ascent and descent shared out in their own proportion.
    const qreal size = m_font.pixelSize() > 0 ? m_font.pixelSize() : m_font.pointSizeF() * 4 / 3;
    // With ascent 30, descent 10 and size 32 the baseline lies at 30 * 32 / 40 = 24. The lower
    // bound of 1 avoids dividing by zero.
    const qreal baseline = metrics.ascent() * size / std::max(1.0, metrics.ascent() + metrics.descent());
    m_textSize = QSizeF(metrics.horizontalAdvance(m_text), size);
    m_glyphs = QPainterPath();
    m_glyphs.addText(QPointF(m_padding, m_padding + baseline), m_font, m_text);
    // The cached glows show the old glyphs and must go before the next paint.
    m_glows.clear();
    // Padding on both sides leaves room for the glow to spread beyond the letters.
    setImplicitSize(m_textSize.width() + 2 * m_padding, m_textSize.height() + 2 * m_padding);
    Q_EMIT layoutChanged();
    update();
}

// The result refers into m_glows, so use it before the next insertion or clear.
const QImage &IntroGlowText::glowImage(int blurRadius, QRgb colour)
{
    // Radius in the upper half, red, green and blue in the lower. Alpha is left out because
    // drawGlow applies it as opacity, so a glow that fades in or out keeps using the same image.
    const quint64 key = (quint64(quint32(blurRadius)) << 32) | (colour & 0xFFFFFF);
    auto it = m_glows.constFind(key);
    if (it != m_glows.constEnd())
        return *it;
    // Wide glows lose nothing at half the resolution.
    const qreal scale = blurRadius >= 10 ? 0.5 : 1.0;
    // At least one pixel each way, since an image of zero size cannot be painted on.
    QImage mask(std::max(1, int(std::ceil(implicitWidth() * scale))),
                std::max(1, int(std::ceil(implicitHeight() * scale))),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        // Any opaque colour would do, as only the mask's alpha survives the tinting below.
        p.fillPath(m_glyphs, Qt::white);
    }
    // Sigma follows the reduced resolution, so the glow is as wide once stretched back.
    QImage glow = intro::blurred(mask, intro::sigmaForBlurRadius(blurRadius) * scale);
    {
        QPainter p(&glow);
        // SourceIn keeps the blurred alpha and replaces the white with the glow's colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(glow.rect(), QColor::fromRgb(colour));
    }
    return *m_glows.insert(key, glow);
}

void IntroGlowText::drawGlow(QPainter *painter, const QColor &colour, qreal blurRadius)
{
    const qreal blur = std::max(0.0, blurRadius);
    // Blur 12 gives lower 10 and mix 0.4: the image for radius 10 is drawn at 60 % of the colour's
    // alpha and the one for 15 at 40 %. An exact multiple such as 10 needs one image only.
    const int lower = int(std::floor(blur / GlowStep)) * GlowStep;
    const qreal mix = (blur - lower) / GlowStep;
    const QRectF target(0, 0, implicitWidth(), implicitHeight());
    const qreal alpha = colour.alphaF();
    const QRgb rgb = colour.rgb();
    if (mix < 1) {
        painter->setOpacity(alpha * (1 - mix));
        painter->drawImage(target, glowImage(lower, rgb));
    }
    if (mix > 0) {
        painter->setOpacity(alpha * mix);
        painter->drawImage(target, glowImage(lower + GlowStep, rgb));
    }
    // Otherwise the next drawing, down to the text itself, would inherit the glow's opacity.
    painter->setOpacity(1);
}

void IntroGlowText::paint(QPainter *painter)
{
    if (m_text.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn in list order and before the text, so later glows cover earlier ones and the letters
    // stay on top.
    for (const QVariant &s : m_shadows) {
        const QVariantMap shadow = s.toMap();
        const QColor colour = toColour(shadow.value(QStringLiteral("color")));
        if (colour.isValid() && colour.alpha() > 0)
            drawGlow(painter, colour, shadow.value(QStringLiteral("blur")).toReal());
    }
    QList<QColor> colours;
    for (const QVariant &c : m_colors)
        colours << toColour(c);
    if (colours.isEmpty())
        colours << QColor(Qt::white);
    // Handled apart because the gradient stops divide by the number of colours minus one.
    if (colours.size() == 1) {
        painter->fillPath(m_glyphs, colours.first());
        return;
    }
    // Leaves the padding out, so the gradient's full range falls on the text.
    const QRectF box(QPointF(m_padding, m_padding), m_textSize);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    // Spreads the colours evenly from corner to corner: three of them sit at 0, 0.5 and 1.
    for (qsizetype i = 0; i < colours.size(); ++i)
        gradient.setColorAt(qreal(i) / qreal(colours.size() - 1), colours[i]);
    painter->fillPath(m_glyphs, gradient);
}

} // namespace kelm
