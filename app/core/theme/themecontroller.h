#pragma once

#include "core/theme/darktheme.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelm {

class StateContainer;

// The dark theme as QML sees it. Follows the accent colour provider; a new accent
// animates over 200 ms.
class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent NOTIFY themeChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor error READ error NOTIFY themeChanged)
    Q_PROPERTY(QColor appBar READ appBar NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderInactive READ sliderInactive NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderHalo READ sliderHalo NOTIFY themeChanged)
    Q_PROPERTY(QColor scrollbarThumb READ scrollbarThumb NOTIFY themeChanged)
    Q_PROPERTY(int scrollbarThickness READ scrollbarThickness CONSTANT)
    Q_PROPERTY(int scrollbarRadius READ scrollbarRadius CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    // The fixed palette (see DarkTheme).
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor focus READ focus CONSTANT)
    Q_PROPERTY(QColor video READ video CONSTANT)
    Q_PROPERTY(QColor transparent READ transparent CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim CONSTANT)
    Q_PROPERTY(QColor card READ card CONSTANT)
    Q_PROPERTY(QColor imageWell READ imageWell CONSTANT)
    Q_PROPERTY(QColor surfaceHigh READ surfaceHigh CONSTANT)
    Q_PROPERTY(QColor field READ field CONSTANT)
    Q_PROPERTY(QColor cardRaised READ cardRaised CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor disabled READ disabled CONSTANT)
    Q_PROPERTY(QColor outlineStrong READ outlineStrong CONSTANT)
    Q_PROPERTY(QColor chip READ chip CONSTANT)
    Q_PROPERTY(QColor textFaint READ textFaint CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textLabel READ textLabel CONSTANT)
    Q_PROPERTY(QColor textSoft READ textSoft CONSTANT)
    Q_PROPERTY(QColor textDim READ textDim CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor purple READ purple CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor redDark READ redDark CONSTANT)
    Q_PROPERTY(QColor redDeep READ redDeep CONSTANT)
    Q_PROPERTY(QColor redLight READ redLight CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor blueAccent READ blueAccent CONSTANT)
    Q_PROPERTY(QColor redBanner READ redBanner CONSTANT)
    Q_PROPERTY(QColor snackbar READ snackbar CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor orangeLight READ orangeLight CONSTANT)
    Q_PROPERTY(QColor blueLight READ blueLight CONSTANT)
    Q_PROPERTY(QColor introGold READ introGold CONSTANT)
    Q_PROPERTY(QColor introGoldPale READ introGoldPale CONSTANT)
    Q_PROPERTY(QColor introGoldDark READ introGoldDark CONSTANT)
    Q_PROPERTY(QColor introGoldBright READ introGoldBright CONSTANT)
    Q_PROPERTY(QColor introSilver READ introSilver CONSTANT)
    Q_PROPERTY(QColor introBlue READ introBlue CONSTANT)
    Q_PROPERTY(QColor introGrey READ introGrey CONSTANT)
    Q_PROPERTY(QColor blueBright READ blueBright CONSTANT)
    Q_PROPERTY(QColor blueDeep READ blueDeep CONSTANT)
    Q_PROPERTY(QColor blueMist READ blueMist CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor successDark READ successDark CONSTANT)
    Q_PROPERTY(QColor redSoft READ redSoft CONSTANT)
    Q_PROPERTY(QColor redStrong READ redStrong CONSTANT)
    // Home sidebar sections.
    Q_PROPERTY(QColor sectionGreen READ sectionGreen CONSTANT)
    Q_PROPERTY(QColor sectionPurple READ sectionPurple CONSTANT)
    Q_PROPERTY(QColor sectionOrange READ sectionOrange CONSTANT)
    Q_PROPERTY(QColor dialogNavy READ dialogNavy CONSTANT)
    Q_PROPERTY(QColor redAccentLight READ redAccentLight CONSTANT)
    Q_PROPERTY(QColor popoutAccent READ popoutAccent CONSTANT)

public:
    explicit ThemeController(StateContainer *container, QObject *parent = nullptr);
    static ThemeController *create(QQmlEngine *, QJSEngine *);

    QColor accent() const { return m_theme.primary; }
    QColor onAccent() const { return m_theme.onPrimary; }
    QColor background() const { return m_theme.background; }
    QColor surface() const { return m_theme.surface; }
    QColor onSurface() const { return m_theme.onSurface; }
    QColor error() const { return m_theme.error; }
    QColor appBar() const { return m_theme.appBar; }
    QColor sliderInactive() const { return m_theme.sliderInactive; }
    QColor sliderHalo() const { return m_theme.sliderHalo; }
    QColor scrollbarThumb() const { return m_theme.scrollbarThumb; }
    int scrollbarThickness() const { return m_theme.scrollbarThickness; }
    int scrollbarRadius() const { return m_theme.scrollbarRadius; }
    QString fontFamily() const { return m_theme.fontFamily; }
    QString iconFontFamily() const { return m_theme.iconFontFamily; }
    QColor text() const { return m_theme.text; }
    QColor focus() const { return m_theme.focusRing; }
    QColor video() const { return m_theme.video; }
    QColor transparent() const { return m_theme.clear; }
    QColor panel() const { return m_theme.panel; }
    QColor surfaceDim() const { return m_theme.surfaceDim; }
    QColor card() const { return m_theme.card; }
    QColor imageWell() const { return m_theme.imageWell; }
    QColor surfaceHigh() const { return m_theme.surfaceHigh; }
    QColor field() const { return m_theme.field; }
    QColor cardRaised() const { return m_theme.cardRaised; }
    QColor outline() const { return m_theme.outline; }
    QColor disabled() const { return m_theme.disabled; }
    QColor outlineStrong() const { return m_theme.outlineStrong; }
    QColor chip() const { return m_theme.chip; }
    QColor textFaint() const { return m_theme.textFaint; }
    QColor textMuted() const { return m_theme.textMuted; }
    QColor textSecondary() const { return m_theme.textSecondary; }
    QColor textLabel() const { return m_theme.textLabel; }
    QColor textSoft() const { return m_theme.textSoft; }
    QColor textDim() const { return m_theme.textDim; }
    QColor hairline() const { return m_theme.hairline; }
    QColor blue() const { return m_theme.blue; }
    QColor purple() const { return m_theme.purple; }
    QColor orange() const { return m_theme.orange; }
    QColor red() const { return m_theme.red; }
    QColor redDark() const { return m_theme.redDark; }
    QColor redDeep() const { return m_theme.redDeep; }
    QColor redLight() const { return m_theme.redLight; }
    QColor amber() const { return m_theme.amber; }
    QColor blueAccent() const { return m_theme.blueAccent; }
    QColor redBanner() const { return m_theme.redBanner; }
    QColor snackbar() const { return m_theme.snackbar; }
    QColor green() const { return m_theme.green; }
    QColor orangeLight() const { return m_theme.orangeLight; }
    QColor blueLight() const { return m_theme.blueLight; }
    QColor introGold() const { return m_theme.introGold; }
    QColor introGoldPale() const { return m_theme.introGoldPale; }
    QColor introGoldDark() const { return m_theme.introGoldDark; }
    QColor introGoldBright() const { return m_theme.introGoldBright; }
    QColor introSilver() const { return m_theme.introSilver; }
    QColor introBlue() const { return m_theme.introBlue; }
    QColor introGrey() const { return m_theme.introGrey; }
    QColor blueBright() const { return m_theme.blueBright; }
    QColor blueDeep() const { return m_theme.blueDeep; }
    QColor blueMist() const { return m_theme.blueMist; }
    QColor success() const { return m_theme.success; }
    QColor successDark() const { return m_theme.successDark; }
    QColor redSoft() const { return m_theme.redSoft; }
    QColor redStrong() const { return m_theme.redStrong; }
    // Home sidebar sections.
    QColor sectionGreen() const { return m_theme.sectionGreen; }
    QColor sectionPurple() const { return m_theme.sectionPurple; }
    QColor sectionOrange() const { return m_theme.sectionOrange; }
    QColor dialogNavy() const { return m_theme.dialogNavy; }
    QColor redAccentLight() const { return m_theme.redAccentLight; }
    QColor popoutAccent() const { return m_theme.popoutAccent; }

    // The accent the theme is animating to.
    QColor targetAccent() const { return m_target; }

Q_SIGNALS:
    void themeChanged();

private:
    void followAccent();
    void apply(const QColor &accent);

    StateContainer *m_container;
    DarkTheme m_theme;
    QColor m_target;
    QVariantAnimation m_animation;
};

} // namespace kelm
