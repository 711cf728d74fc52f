/*
 * Exposes the dark theme to QML as the singleton Theme, with one read-only property per role. The
 * getters read a single DarkTheme value, which is rebuilt as a whole for each accent shown, and
 * one signal then tells the bindings to read again. Properties that may follow the accent carry
 * that signal; those declared CONSTANT hold the same value in every rebuild. The accent on display
 * and the accent aimed at are kept apart, because they differ while an animation runs.
 */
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
    Q_PROPERTY(QColor info READ info CONSTANT)
    Q_PROPERTY(QColor serverAccount READ serverAccount CONSTANT)
    Q_PROPERTY(QColor localAccount READ localAccount CONSTANT)
    Q_PROPERTY(QColor filmsRow READ filmsRow CONSTANT)
    Q_PROPERTY(QColor seriesRow READ seriesRow CONSTANT)
    Q_PROPERTY(QColor notice READ notice CONSTANT)
    Q_PROPERTY(QColor playlistAccount READ playlistAccount CONSTANT)
    Q_PROPERTY(QColor caution READ caution CONSTANT)
    Q_PROPERTY(QColor negative READ negative CONSTANT)
    Q_PROPERTY(QColor negativeStrong READ negativeStrong CONSTANT)
    Q_PROPERTY(QColor negativePressed READ negativePressed CONSTANT)
    Q_PROPERTY(QColor negativeMuted READ negativeMuted CONSTANT)
    Q_PROPERTY(QColor favourite READ favourite CONSTANT)
    Q_PROPERTY(QColor selection READ selection CONSTANT)
    Q_PROPERTY(QColor negativeBanner READ negativeBanner CONSTANT)
    Q_PROPERTY(QColor snackbar READ snackbar CONSTANT)
    Q_PROPERTY(QColor positive READ positive CONSTANT)
    Q_PROPERTY(QColor folder READ folder CONSTANT)
    Q_PROPERTY(QColor infoText READ infoText CONSTANT)
    Q_PROPERTY(QColor introLogo READ introLogo CONSTANT)
    Q_PROPERTY(QColor introLogoHighlight READ introLogoHighlight CONSTANT)
    Q_PROPERTY(QColor introLogoShadow READ introLogoShadow CONSTANT)
    Q_PROPERTY(QColor introLogoBright READ introLogoBright CONSTANT)
    Q_PROPERTY(QColor introSubtitle READ introSubtitle CONSTANT)
    Q_PROPERTY(QColor introRing READ introRing CONSTANT)
    Q_PROPERTY(QColor introTagline READ introTagline CONSTANT)
    Q_PROPERTY(QColor infoStrong READ infoStrong CONSTANT)
    Q_PROPERTY(QColor infoBanner READ infoBanner CONSTANT)
    Q_PROPERTY(QColor infoHover READ infoHover CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor successStrong READ successStrong CONSTANT)
    Q_PROPERTY(QColor negativeOutline READ negativeOutline CONSTANT)
    Q_PROPERTY(QColor negativeMark READ negativeMark CONSTANT)
    // Home sidebar sections.
    Q_PROPERTY(QColor sectionLocal READ sectionLocal CONSTANT)
    Q_PROPERTY(QColor sectionFilms READ sectionFilms CONSTANT)
    Q_PROPERTY(QColor sectionSeries READ sectionSeries CONSTANT)
    Q_PROPERTY(QColor dialog READ dialog CONSTANT)
    Q_PROPERTY(QColor negativeBright READ negativeBright CONSTANT)
    Q_PROPERTY(QColor popoutAccent READ popoutAccent CONSTANT)

public:
    // The container may be null: the theme then shows the default blue and follows nothing.
    // Otherwise the accent is read from the provider first and watched afterwards, so the theme is
    // complete before any change arrives.
    explicit ThemeController(StateContainer *container, QObject *parent = nullptr);
    // The factory QML calls for the singleton, needed because the constructor has a required
    // argument. Neither engine argument is used. The container that is current at this moment is
    // kept for the life of the object, so it has to be in place before QML first uses Theme.
    static ThemeController *create(QQmlEngine *, QJSEngine *);

    // The colour on display, which during an animation is a blend of the old and new accents. Use
    // targetAccent() for the final one.
    QColor accent() const { return m_theme.primary; }
    // Black whatever the accent. This and the next five getters return fixed colours, yet their
    // properties carry the signal, so their bindings are evaluated again on each animation step.
    QColor onAccent() const { return m_theme.onPrimary; }
    QColor background() const { return m_theme.background; }
    QColor surface() const { return m_theme.surface; }
    QColor onSurface() const { return m_theme.onSurface; }
    QColor error() const { return m_theme.error; }
    QColor appBar() const { return m_theme.appBar; }
    QColor sliderInactive() const { return m_theme.sliderInactive; }
    // The accent at alpha 51 of 255, so it moves with the animation, as does the scrollbar thumb
    // at alpha 128.
    QColor sliderHalo() const { return m_theme.sliderHalo; }
    QColor scrollbarThumb() const { return m_theme.scrollbarThumb; }
    // Comes from the default in DarkTheme, which buildDarkTheme leaves alone; that is why the
    // property can be CONSTANT.
    int scrollbarThickness() const { return m_theme.scrollbarThickness; }
    int scrollbarRadius() const { return m_theme.scrollbarRadius; }
    QString fontFamily() const { return m_theme.fontFamily; }
    QString iconFontFamily() const { return m_theme.iconFontFamily; }
    // From here on the properties are CONSTANT, and QML does not watch them for changes. If one of
    // these colours is ever derived from the accent, its property needs NOTIFY themeChanged, or
    // the screens keep the old colour.
    QColor text() const { return m_theme.text; }
    // The QML name differs from the field: focus reads focusRing, and transparent below reads
    // clear.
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
    QColor info() const { return m_theme.info; }
    // Currently the same blue as info, but a role of its own, so it can change without touching
    // the information colour.
    QColor serverAccount() const { return m_theme.serverAccount; }
    QColor localAccount() const { return m_theme.localAccount; }
    // Shares its purple with playlistAccount, as seriesRow shares its orange with localAccount and
    // caution.
    QColor filmsRow() const { return m_theme.filmsRow; }
    QColor seriesRow() const { return m_theme.seriesRow; }
    // The same amber as favourite.
    QColor notice() const { return m_theme.notice; }
    QColor playlistAccount() const { return m_theme.playlistAccount; }
    QColor caution() const { return m_theme.caution; }
    QColor negative() const { return m_theme.negative; }
    QColor negativeStrong() const { return m_theme.negativeStrong; }
    QColor negativePressed() const { return m_theme.negativePressed; }
    QColor negativeMuted() const { return m_theme.negativeMuted; }
    QColor favourite() const { return m_theme.favourite; }
    QColor selection() const { return m_theme.selection; }
    QColor negativeBanner() const { return m_theme.negativeBanner; }
    QColor snackbar() const { return m_theme.snackbar; }
    QColor positive() const { return m_theme.positive; }
    QColor folder() const { return m_theme.folder; }
    QColor infoText() const { return m_theme.infoText; }
    QColor introLogo() const { return m_theme.introLogo; }
    QColor introLogoHighlight() const { return m_theme.introLogoHighlight; }
    QColor introLogoShadow() const { return m_theme.introLogoShadow; }
    QColor introLogoBright() const { return m_theme.introLogoBright; }
    QColor introSubtitle() const { return m_theme.introSubtitle; }
    QColor introRing() const { return m_theme.introRing; }
    QColor introTagline() const { return m_theme.introTagline; }
    QColor infoStrong() const { return m_theme.infoStrong; }
    QColor infoBanner() const { return m_theme.infoBanner; }
    QColor infoHover() const { return m_theme.infoHover; }
    QColor success() const { return m_theme.success; }
    QColor successStrong() const { return m_theme.successStrong; }
    QColor negativeOutline() const { return m_theme.negativeOutline; }
    QColor negativeMark() const { return m_theme.negativeMark; }
    // Home sidebar sections.
    QColor sectionLocal() const { return m_theme.sectionLocal; }
    QColor sectionFilms() const { return m_theme.sectionFilms; }
    QColor sectionSeries() const { return m_theme.sectionSeries; }
    QColor dialog() const { return m_theme.dialog; }
    QColor negativeBright() const { return m_theme.negativeBright; }
    // Stays at the default blue while accent() changes; the two match only when the accent shown
    // is that blue.
    QColor popoutAccent() const { return m_theme.popoutAccent; }

    // The accent the theme is animating to.
    QColor targetAccent() const { return m_target; }

Q_SIGNALS:
    // Emitted after each rebuild of the theme, so several times during one accent change. Handlers
    // should stay cheap.
    void themeChanged();

private:
    // Runs when the provider reports a change. It does nothing if the accent is already the goal;
    // otherwise it animates from the displayed colour to the new one. It uses the container
    // without a null check, which holds because the watch is only set up with a container.
    void followAccent();
    // The one place that replaces m_theme. The signal comes after the assignment, so a binding
    // that reads back at once gets the new colours.
    void apply(const QColor &accent);

    // Not owned, and null when there is no state to follow. It is used again at each accent
    // change, so it must outlive those notifications.
    StateContainer *m_container;
    DarkTheme m_theme;
    // Set before the animation starts, so handlers of themeChanged already see the new goal during
    // the first step.
    QColor m_target;
    // Interpolates between two QColor values over 200 ms; each value it reports goes through
    // apply().
    QVariantAnimation m_animation;
};

} // namespace kelm
