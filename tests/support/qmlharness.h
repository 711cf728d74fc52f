#pragma once

#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <memory>

namespace kelm::test {

// A real window (offscreen) with one QML scene importing the app's modules (the test program
// imports their plugins), so that tests can hover, click and press keys the way a user does.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    // Loads the QML text as the window's content; false (and the errors in error()) on failure.
    bool load(const QByteArray &qml);
    QString error() const { return m_error; }

    QQuickItem *root() const { return m_root; }
    QQuickWindow *window() const { return m_window.get(); }
    QQmlEngine *engine() const { return m_engine.get(); }

    // By object name, among QObject children and visual children alike (items made by a
    // Repeater have no QObject parent).
    template <typename T = QQuickItem>
    T *find(const QString &objectName) const
    {
        return qobject_cast<T *>(findObject(m_root, objectName));
    }
    static QObject *findObject(QObject *from, const QString &objectName);

    // Moves the pointer over the centre of the item (or to a window point).
    void hover(QQuickItem *item);
    void moveTo(QPointF windowPoint);
    void click(QQuickItem *item);
    void pressAndHold(QQuickItem *item);
    void key(int key);
    // Lets bindings, animations and one frame happen.
    void settle(int ms = 0);

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
    QString m_error;
};

} // namespace kelm::test
