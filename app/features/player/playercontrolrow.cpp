/*
 * Tracks the focused button by name in a list of names that can change under it, with an empty
 * name meaning the row is inactive. Entering, leaving, stepping and a new list all end in
 * setFocused, which signals only a real change. A press changes no state here and just emits the
 * name.
 */
#include "features/player/playercontrolrow.h"

#include <algorithm>

namespace kelm {

PlayerControlRow::PlayerControlRow(QObject *parent) : QObject(parent) {}

void PlayerControlRow::setButtons(const QStringList &buttons)
{
    if (buttons == m_buttons)
        return;
    QString keep = m_focused;
    if (isActive() && !buttons.contains(m_focused)) {
        // The nearest button on its left that is still shown, else the row's first.
        keep.clear();
        // With a, b, c shown and c focused, a new list a, d skips b and keeps a. An empty new list
        // leaves the name empty, so the row becomes inactive.
        for (qsizetype i = m_buttons.indexOf(m_focused) - 1; i >= 0 && keep.isEmpty(); --i)
            if (buttons.contains(m_buttons[i]))
                keep = m_buttons[i];
        if (keep.isEmpty() && !buttons.isEmpty())
            keep = buttons.first();
    }
    m_buttons = buttons;
    Q_EMIT buttonsChanged();
    setFocused(keep);
}

bool PlayerControlRow::enter()
{
    if (m_buttons.isEmpty())
        return false;
    setFocused(m_buttons.contains(entryButton) ? entryButton : m_buttons.first());
    return true;
}

void PlayerControlRow::leave()
{
    setFocused(QString());
}

void PlayerControlRow::step(int direction)
{
    const qsizetype at = m_buttons.indexOf(m_focused);
    if (at < 0)
        return;
    // A found button means at least one entry, so the upper bound is never below 0.
    const qsizetype to = std::clamp<qsizetype>(at + (direction < 0 ? -1 : 1), 0, m_buttons.size() - 1);
    setFocused(m_buttons[to]);
}

void PlayerControlRow::press()
{
    if (isActive())
        Q_EMIT pressed(m_focused);
}

void PlayerControlRow::setFocused(const QString &name)
{
    if (name == m_focused)
        return;
    m_focused = name;
    Q_EMIT focusedChanged();
}

} // namespace kelm
