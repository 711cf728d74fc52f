#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// Where the remote is in the player's row of buttons. The keyboard focus itself stays on the
// screen (so every key still reaches the player's own handler first); this holds which button
// the arrows are on, by object name, among the buttons the row shows now, left to right.
// Outside the row nothing is focused and the keys are the player's.
class PlayerControlRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the player controller owns its control row")
    // The buttons shown, left to right (the screen keeps it current).
    Q_PROPERTY(QStringList buttons READ buttons WRITE setButtons NOTIFY buttonsChanged)
    // The focused button's name; empty outside the row.
    Q_PROPERTY(QString focused READ focused NOTIFY focusedChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY focusedChanged)

public:
    // Where the row is entered: its middle, the play/pause button.
    static inline const QString entryButton = QStringLiteral("playPauseButton");

    explicit PlayerControlRow(QObject *parent = nullptr);

    QStringList buttons() const { return m_buttons; }
    // A focused button that is no longer shown hands the focus to its nearest neighbour on the
    // left (never further along the row, where a second OK would press something unexpected).
    void setButtons(const QStringList &buttons);
    QString focused() const { return m_focused; }
    bool isActive() const { return !m_focused.isEmpty(); }

    // Focuses the entry button (or the first one when it is not shown); false when no button is.
    bool enter();
    void leave();
    // One button to the left (-1) or right (+1); the ends hold the focus.
    void step(int direction);
    // Presses the focused button (see pressed).
    void press();

Q_SIGNALS:
    void buttonsChanged();
    void focusedChanged();
    // The screen clicks the button of that name.
    void pressed(const QString &button);

private:
    void setFocused(const QString &name);

    QStringList m_buttons;
    QString m_focused;
};

} // namespace kelm
