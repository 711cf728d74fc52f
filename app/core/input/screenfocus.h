#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QQuickWindow;

namespace kelm {

// The keyboard follows the screens of a StackView:
//
//   StackView { id: stack }
//   ScreenFocus { view: stack }
//
// - A screen shown on top (pushed, or replacing another) takes the keyboard at once: its own
//   focus chain decides where (its first control, or its tab bar), unless it already took the
//   focus itself.
// - A screen shown again (the one below a closed screen) gets the focus back where it was when
//   it was covered. When that item has gone or is hidden meanwhile (a list that closed, a
//   section that folded), the focusable item of the screen nearest to where it was stands in.
// - The screen shown never keeps the keys on an item that does not show (a list left empty, a
//   bar that went away): the focusable item of the screen nearest to it takes them.
// - A covered screen never keeps the keys: a focus it takes (a late refresh of its content)
//   goes back to the screen shown. Nor do the view and the items around it (the window's
//   content, which gets the keys when a dialog closes): the screen shown gets them back.
class ScreenFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit ScreenFocus(QObject *parent = nullptr);
    ~ScreenFocus() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

Q_SIGNALS:
    void viewChanged();

private Q_SLOTS:
    void showCurrent();
    void watchWindow();
    void remember();
    void keepKeysOnCurrent();
    void focusHidden();
    void keepKeysOnShownItem();

private:
    // Where the focus was in a screen: the item, and its place in the screen.
    struct Spot {
        QPointer<QQuickItem> screen;
        QPointer<QQuickItem> item;
        QRectF rect;
    };
    Spot *spotOf(const QQuickItem *screen);
    // Inside the view, in a screen other than the one shown.
    bool heldByCoveredScreen(const QQuickItem *item) const;
    // The view itself, or an item that holds it.
    bool heldAroundScreens(const QQuickItem *item) const;
    void giveFocus(QQuickItem *screen);

    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_current;
    QMetaObject::Connection m_focusWatch;
    QMetaObject::Connection m_visibilityWatch; // of the item with the keys
    std::vector<Spot> m_spots;
};

} // namespace kelm
