#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QWindow;

namespace kelm {

// The window manager as the player uses it: the one main window, its size, place and modes,
// and the window events the player reacts to. The Qt form drives a QWindow; tests use their own.
class PlayerWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual QSize size() const = 0;
    virtual void setSize(QSize size) = 0;
    virtual QPoint position() const = 0;
    virtual void setPosition(QPoint position) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
    // No title bar (the window buttons stay the app's own), no shadow, transparent background.
    virtual void applyPlayerStyle() = 0;
    // Centred in, or aligned to the bottom-right corner of, the work area of the display under
    // the pointer (the primary display when none is).
    virtual void centre() = 0;
    virtual void alignBottomRight() = 0;
    // Lets the user move the window with the pointer that is pressed now.
    virtual void startDrag() = 0;

Q_SIGNALS:
    void closing();
    void minimized();
    void restored();
    void fullScreenEntered();
    void fullScreenLeft();
    void focused();
};

// The player window over a real QWindow.
class QtPlayerWindow final : public PlayerWindow {
    Q_OBJECT
public:
    explicit QtPlayerWindow(QWindow *window, QObject *parent = nullptr);

    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    QSize size() const override;
    void setSize(QSize size) override;
    QPoint position() const override;
    void setPosition(QPoint position) override;
    void setMinimumSize(QSize size) override;
    void setAlwaysOnTop(bool on) override;
    void applyPlayerStyle() override;
    void centre() override;
    void alignBottomRight() override;
    void startDrag() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect workArea() const;

    QPointer<QWindow> m_window;
    int m_lastVisibility = 0;
};

} // namespace kelm
