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
