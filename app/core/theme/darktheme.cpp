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
    t.iconFontFamily = QStringLiteral("Material Icons");

    t.panel = QColor::fromRgba(0xFF0D0D0D);
    t.surfaceDim = QColor::fromRgba(0xFF121212);
    t.card = QColor::fromRgba(0xFF161616);
    t.imageWell = QColor::fromRgba(0xFF1A1A1A);
    t.surfaceHigh = QColor::fromRgba(0xFF242424);
    t.field = QColor::fromRgba(0xFF262626);
    t.cardRaised = QColor::fromRgba(0xFF2A2A2A);
    t.outline = QColor::fromRgba(0xFF2E2E2E);
    t.disabled = QColor::fromRgba(0xFF3A3A3A);
    t.outlineStrong = QColor::fromRgba(0xFF3C3C3C);
    t.chip = QColor::fromRgba(0xFF424242);
    t.textFaint = QColor::fromRgba(0xFF616161);
    t.textMuted = QColor::fromRgba(0xFF8A8A8A);
    t.textSecondary = QColor::fromRgba(0xFF9E9E9E);
    t.textLabel = QColor::fromRgba(0xFFBDBDBD);
    t.textSoft = QColor::fromRgba(0xFFE0E0E0);
    t.textDim = QColor::fromRgba(0xB3FFFFFF);
    t.hairline = QColor::fromRgba(0x1FFFFFFF);
    t.blue = QColor::fromRgba(0xFF2196F3);
    t.purple = QColor::fromRgba(0xFF9C27B0);
    t.orange = QColor::fromRgba(0xFFFF9800);
    t.red = QColor::fromRgba(0xFFF44336);
    t.redDark = QColor::fromRgba(0xFFD32F2F);
    t.redDeep = QColor::fromRgba(0xFFC62828);
    t.redLight = QColor::fromRgba(0xFFEF9A9A);
    t.amber = QColor::fromRgba(0xFFFFC107);
    t.blueAccent = QColor::fromRgba(0xFF448AFF);
    t.redBanner = QColor::fromRgba(0xFFB71C1C);
    t.snackbar = QColor::fromRgba(0xFF323232);
    t.green = QColor::fromRgba(0xFF388E3C);
    t.orangeLight = QColor::fromRgba(0xFFFFB74D);
    t.blueLight = QColor::fromRgba(0xFF90CAF9);
    t.introGold = QColor::fromRgba(0xFFD4AF37);
    t.introGoldPale = QColor::fromRgba(0xFFFFFBF0);
    t.introGoldDark = QColor::fromRgba(0xFFB8860B);
    t.introGoldBright = QColor::fromRgba(0xFFF7E27A);
    t.introSilver = QColor::fromRgba(0xFFEEEEEE);
    t.introBlue = QColor::fromRgba(0xFF1A4080);
    t.introGrey = QColor::fromRgba(0xFFD3D3D3);
    t.blueBright = QColor::fromRgba(0xFF1E88E5);
    t.blueDeep = QColor::fromRgba(0xFF0D47A1);
    t.blueMist = QColor::fromRgba(0xFFE3F2FD);
    t.success = QColor::fromRgba(0xFF4CAF50);
    t.successDark = QColor::fromRgba(0xFF43A047);
    t.redSoft = QColor::fromRgba(0xFFEF5350);
    t.redStrong = QColor::fromRgba(0xFFE53935);
    t.text = Qt::white;
    t.focusRing = Qt::white;
    t.video = Qt::black;
    t.clear = Qt::transparent;
    // Home sidebar sections.
    t.sectionGreen = QColor::fromRgba(0xFF69F0AE);
    t.sectionPurple = QColor::fromRgba(0xFFE040FB);
    t.sectionOrange = QColor::fromRgba(0xFFFFAB40);
    t.dialogNavy = QColor::fromRgba(0xFF1A1A2E);
    t.redAccentLight = QColor::fromRgba(0xFFFF5252);
    t.popoutAccent = QColor::fromRgba(0xFF1E90FF);
    return t;
}

} // namespace kelm
