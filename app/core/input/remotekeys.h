#pragma once

#include "core/input/appaction.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kelm {

class RemoteActionEvent;
class RemoteWindowWatch;

// The remote-style key handler, attached to any item:
//
//   GridView {
//       RemoteKeys.onActivated: currentItem.open()
//       RemoteKeys.onLongPressed: currentItem.select()
//   }
//
// It works on actions, never on keys: a key press is looked up in the key mapping of the
// process, so remapping a key changes every screen at once.
// - up/down/left/right: in a GridView or ListView the current index moves (down from a cell
//   with nothing straight below lands on the nearest cell of the next row); at the view's
//   edge, or from any other item, the focus moves to the nearest focusable item in that
//   direction, searched in the attached item and then in each enclosing item that has this
//   handler; where one of them has none that way, to its explicit neighbour of that side when
//   one is set (a scope hands the focus on to where it last was inside, or on the first visit
//   to its control that lies that way). A text field keeps
//   left/right while its cursor is inside the text.
// - select: a short press is `activated`, a press held for `holdInterval` is `longPressed`
//   (only when something listens to it). A held key that arrives as release/press pairs counts
//   as one press. A focused button without a handler of its own is clicked; in a one-line
//   text field select moves on to `next` (or the next item of the tab chain).
// - menu: the long press of an item that has one.
// - back, playPause, info, menu, pageUp, pageDown: `action`, raised at the focused item and
//   then at each enclosing handler until one accepts it.
// Every focus move, whatever caused it, scrolls the focused item into view in each enclosing
// Flickable, GridView or ListView, and makes the cell that holds it the current one of its view.
// A view whose cells take the focus themselves (`focus: ListView.isCurrentItem`, not in the tab
// chain) is one target for the moves around it, and moves inside it go by its current index.
// A GridView or ListView with this handler always has a current cell while it has cells: after
// a change of model the current index is brought back inside the view.
// A control that only wants select (a button, a tile) sets `movesFocus: false`: up, down, left
// and right then go on to the enclosing items as if the control had no handler.
// A part of a screen that only its neighbours lead out of (the home's body) sets
// `keepsMoves: true`: a move that finds nothing inside it and no neighbour that way stays
// where it is, instead of jumping to whatever of the screen lies roughly that way.
class RemoteKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RemoteKeys is an attached property")
    QML_ATTACHED(RemoteKeys)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool movesFocus READ movesFocus WRITE setMovesFocus NOTIFY movesFocusChanged)
    Q_PROPERTY(bool keepsMoves READ keepsMoves WRITE setKeepsMoves NOTIFY keepsMovesChanged)
    Q_PROPERTY(QQuickItem *up READ up WRITE setUp NOTIFY neighboursChanged)
    Q_PROPERTY(QQuickItem *down READ down WRITE setDown NOTIFY neighboursChanged)
    Q_PROPERTY(QQuickItem *left READ left WRITE setLeft NOTIFY neighboursChanged)
    Q_PROPERTY(QQuickItem *right READ right WRITE setRight NOTIFY neighboursChanged)
    Q_PROPERTY(QQuickItem *next READ next WRITE setNext NOTIFY neighboursChanged)
    Q_PROPERTY(int holdInterval READ holdInterval WRITE setHoldInterval NOTIFY holdIntervalChanged)

public:
    explicit RemoteKeys(QObject *attachee);
    ~RemoteKeys() override;

    static RemoteKeys *qmlAttachedProperties(QObject *object);
    // The handler attached to `item`, or null.
    static RemoteKeys *of(QQuickItem *item);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool movesFocus() const { return m_movesFocus; }
    void setMovesFocus(bool moves);
    bool keepsMoves() const { return m_keepsMoves; }
    void setKeepsMoves(bool keeps);
    QQuickItem *up() const { return m_up; }
    QQuickItem *down() const { return m_down; }
    QQuickItem *left() const { return m_left; }
    QQuickItem *right() const { return m_right; }
    QQuickItem *next() const { return m_next; }
    void setUp(QQuickItem *item) { setNeighbour(m_up, item); }
    void setDown(QQuickItem *item) { setNeighbour(m_down, item); }
    void setLeft(QQuickItem *item) { setNeighbour(m_left, item); }
    void setRight(QQuickItem *item) { setNeighbour(m_right, item); }
    void setNext(QQuickItem *item) { setNeighbour(m_next, item); }
    int holdInterval() const { return m_holdTimer.interval(); }
    void setHoldInterval(int ms);

    // Raises a screen action at `from` and then at each enclosing handler until one accepts
    // it; true when one did. The mouse buttons bound to actions come in here.
    static bool raiseAction(QQuickItem *from, AppAction action, bool autoRepeat = false);

    // Gives the focus to the focusable item of `scope` nearest to `where` (in the scope's own
    // coordinates), as far as its scrolling areas show it; false when `scope` holds none.
    static bool focusNearest(QQuickItem *scope, const QRectF &where);

    // Scrolls `item` into view in every enclosing Flickable (and a view's current cell into
    // the view when `item` is a GridView or ListView).
    static void scrollIntoView(QQuickItem *item);

Q_SIGNALS:
    void enabledChanged();
    void movesFocusChanged();
    void keepsMovesChanged();
    void neighboursChanged();
    void holdIntervalChanged();
    void activated();
    void longPressed();
    void action(kelm::RemoteActionEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void keepCurrentInRange();

private:
    friend class RemoteWindowWatch;
    // The handler nearest above `item` (or on it).
    static RemoteKeys *nearest(QQuickItem *item);
    bool handleKey(QKeyEvent *key);
    enum class SelectTarget { None, Self, Click };

    void setNeighbour(QPointer<QQuickItem> &slot, QQuickItem *item);
    QQuickItem *neighbour(AppAction direction) const;
    bool onPress(AppAction action, bool autoRepeat);
    bool onRelease(AppAction action, bool autoRepeat);
    bool move(AppAction direction);
    bool moveInView(AppAction direction);
    bool moveFrom(QQuickItem *origin, const QRectF &originRect, AppAction direction);
    static void focusInside(QQuickItem *target, QQuickItem *origin, const QRectF &originRect, AppAction direction);
    bool focusNextField(QQuickItem *field);
    SelectTarget selectTargetFor(QQuickItem *focus) const;
    bool listens(const char *signal) const;
    bool emitAction(AppAction action, bool autoRepeat);
    void confirmRelease();
    void watchWindow();

    QPointer<QQuickItem> m_item;
    bool m_enabled = true;
    bool m_movesFocus = true;
    bool m_keepsMoves = false;
    QPointer<QQuickItem> m_up, m_down, m_left, m_right, m_next;

    // The select key's press-and-hold state.
    QTimer m_holdTimer;
    QTimer m_releaseTimer;
    bool m_selectDown = false;
    bool m_held = false;
    SelectTarget m_selectTarget = SelectTarget::None;
    QPointer<QQuickItem> m_clickTarget;
};

} // namespace kelm
