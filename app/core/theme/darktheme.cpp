/*
 * Turns one accent colour into the complete set of theme values. A few roles take the accent or a
 * translucent form of it; the others are fixed colours, some shared by several roles. It keeps no
 * state, so it can be called again for each accent, as the theme controller does while animating.
 */
#include "core/theme/darktheme.h"

namespace kelm {

namespace {
// Replaces the alpha (0 to 255) on a copy; the alpha the colour came with is dropped, not
// multiplied.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}
} // namespace

// Each colour of the struct must be assigned here: one left out would stay an invalid QColor. The
// scrollbar sizes come from the struct's own defaults.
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
    // 0x3D is 61 of 255, white at about 24 %.
    t.sliderInactive = withAlpha(Qt::white, 0x3D);
    t.sliderThumb = accent;
    t.sliderHalo = withAlpha(accent, qRound(255 * 0.2));
    t.progress = accent;
    // 255 * 0.5 is 127.5, which qRound takes to 128; the halo above gets 51.
    t.scrollbarThumb = withAlpha(accent, qRound(255 * 0.5));
    // Must equal the family name the registered font reports, or Qt substitutes another font.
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
    // fromRgba keeps the top byte as alpha, here 0xB3 or 179 of 255; fromRgb would make the colour
    // opaque.
    t.textDim = QColor::fromRgba(0xB3FFFFFF);
    t.hairline = QColor::fromRgba(0x1FFFFFFF);
    t.info = QColor::fromRgba(0xFF2196F3);
    // Copies a role set just above, so the source has to be assigned first. The same goes for the
    // film, local account, series and notice roles below.
    t.serverAccount = t.info;
    t.playlistAccount = QColor::fromRgba(0xFF9C27B0);
    t.filmsRow = t.playlistAccount;
    t.caution = QColor::fromRgba(0xFFFF9800);
    t.localAccount = t.caution;
    t.seriesRow = t.caution;
    t.negative = QColor::fromRgba(0xFFF44336);
    t.negativeStrong = QColor::fromRgba(0xFFD32F2F);
    t.negativePressed = QColor::fromRgba(0xFFC62828);
    t.negativeMuted = QColor::fromRgba(0xFFEF9A9A);
    t.favourite = QColor::fromRgba(0xFFFFC107);
    t.notice = t.favourite;
    t.selection = QColor::fromRgba(0xFF448AFF);
    t.negativeBanner = QColor::fromRgba(0xFFB71C1C);
    t.snackbar = QColor::fromRgba(0xFF323232);
    t.positive = QColor::fromRgba(0xFF388E3C);
    t.folder = QColor::fromRgba(0xFFFFB74D);
    t.infoText = QColor::fromRgba(0xFF90CAF9);
    t.introLogo = QColor::fromRgba(0xFFD4AF37);
    t.introLogoHighlight = QColor::fromRgba(0xFFFFFBF0);
    t.introLogoShadow = QColor::fromRgba(0xFFB8860B);
    t.introLogoBright = QColor::fromRgba(0xFFF7E27A);
    t.introSubtitle = QColor::fromRgba(0xFFEEEEEE);
    t.introRing = QColor::fromRgba(0xFF1A4080);
    t.introTagline = QColor::fromRgba(0xFFD3D3D3);
    t.infoStrong = QColor::fromRgba(0xFF1E88E5);
    t.infoBanner = QColor::fromRgba(0xFF0D47A1);
    t.infoHover = QColor::fromRgba(0xFFE3F2FD);
    t.success = QColor::fromRgba(0xFF4CAF50);
    t.successStrong = QColor::fromRgba(0xFF43A047);
    t.negativeOutline = QColor::fromRgba(0xFFEF5350);
    t.negativeMark = QColor::fromRgba(0xFFE53935);
    t.text = Qt::white;
    t.focusRing = Qt::white;
    t.video = Qt::black;
    t.clear = Qt::transparent;
    // Home sidebar sections.
    t.sectionLocal = QColor::fromRgba(0xFF69F0AE);
    t.sectionFilms = QColor::fromRgba(0xFFE040FB);
    t.sectionSeries = QColor::fromRgba(0xFFFFAB40);
    t.dialog = QColor::fromRgba(0xFF1A1A2E);
    t.negativeBright = QColor::fromRgba(0xFFFF5252);
    // The same value as defaultAccentArgb, written out here, so a new default has to be changed in
    // both places.
    t.popoutAccent = QColor::fromRgba(0xFF1E90FF);
    return t;
}

} // namespace kelm
