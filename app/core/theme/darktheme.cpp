#include "core/theme/darktheme.h"

namespace kelm {

namespace {
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}
} // namespace

DarkTheme buildDarkTheme(const QColor &accent)
{
    DarkTheme t;
    t.primary = accent;
    t.secondary = accent;
    t.onPrimary = Qt::black;
    t.surface = QColor::fromRgba(0xFF1E1E1E);
    t.onSurface = Qt::white;
    t.error = QColor::fromRgba(0xFFCF6679);
    t.onError = Qt::black;
    t.background = Qt::black;
    t.appBar = QColor::fromRgba(0xFF0D0D0D);
    t.appBarText = Qt::white;
    t.icon = Qt::white;
    t.buttonBackground = accent;
    t.buttonText = Qt::white;
    t.sliderActive = accent;
    t.sliderInactive = withAlpha(Qt::white, 0x3D);
    t.sliderThumb = accent;
    t.sliderHalo = withAlpha(accent, qRound(255 * 0.2));
    t.progress = accent;
    t.scrollbarThumb = withAlpha(accent, qRound(255 * 0.5));
    t.fontFamily = QStringLiteral("Inter");
    return t;
}

} // namespace kelm
