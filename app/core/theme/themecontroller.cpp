/*
 * Moves the theme from one accent to the next: a provider change starts the animation, and each
 * animated value rebuilds the theme. The first accent is applied at once, without animation.
 */
#include "core/theme/themecontroller.h"

#include "core/state/statecontainer.h"
#include "core/theme/accentcolor.h"

#include <QQmlEngine>

namespace kelm {

ThemeController::ThemeController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    m_animation.setDuration(200);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { apply(v.value<QColor>()); });
    m_target = container ? container->get(accentColorProvider).value()
                         : QColor::fromRgba(defaultAccentArgb);
    apply(m_target);
    if (container)
        container->watch(accentColorProvider, this, [this] { followAccent(); });
}

ThemeController *ThemeController::create(QQmlEngine *, QJSEngine *)
{
    return new ThemeController(StateContainer::current());
}

void ThemeController::followAccent()
{
    const QColor next = m_container->get(accentColorProvider).value();
    // Compared with the goal, not the colour on display, so a repeated value does not restart a
    // running animation.
    if (next == m_target)
        return;
    m_animation.stop();
    // Starting from the displayed colour avoids a jump when the accent changes mid-animation.
    m_animation.setStartValue(m_theme.primary);
    m_animation.setEndValue(next);
    m_target = next;
    m_animation.start();
}

void ThemeController::apply(const QColor &accent)
{
    m_theme = buildDarkTheme(accent);
    Q_EMIT themeChanged();
}

} // namespace kelm
