#pragma once

#include "composition/navigation/routetable.h"
#include "core/navigation/navigator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kelm {

// The navigator of the application: the route stack, the results screens finish with, and the
// message bar. It keeps the routes; the root's StackView shows them, following the requests,
// and tells which item shows the route on top (screenShown).
class AppNavigator : public QObject, public Navigator {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY routesChanged)
    Q_PROPERTY(QString currentScreen READ currentScreen NOTIFY routesChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY messageChanged)
    Q_PROPERTY(int messageKind READ messageKind NOTIFY messageChanged)
    Q_PROPERTY(bool messageVisible READ messageVisible NOTIFY messageChanged)

public:
    static constexpr int messageDurationMs = 4000;

    // No default constructor: QML must take the installed navigator from create().
    explicit AppNavigator(QObject *parent);
    // Whoever still waits for a screen's result gets none.
    ~AppNavigator() override;

    // The navigator the composition installed (QML reads the same object).
    static AppNavigator *create(QQmlEngine *, QJSEngine *);
    static void setInstance(AppNavigator *navigator);

    // The file of a route's screen; empty when the route cannot be shown.
    static QUrl screenUrl(const Route &route);

    void push(Route route) override;
    QCoro::Task<std::optional<QVariant>> pushForResult(Route route) override;
    void finish(const QObject *screen, QVariant value) override;
    void replace(Route route) override;
    void replaceAll(Route route) override;
    void pop() override;
    void showMessage(QString text, MessageKind kind) override;

    // The first route, shown when the root starts; it is never popped.
    void start(Route route);
    // The file of the first route's screen, for the root's view; empty before start().
    Q_INVOKABLE QUrl firstScreenUrl() const;
    // The view's item for the route on top, once per route: a screen destroyed while its
    // result is awaited answers none.
    Q_INVOKABLE void screenShown(QObject *item);

    QList<Route> routes() const;
    int depth() const { return int(m_entries.size()); }
    // "Kelm.Home/HomeScreen": the QML type that shows the route on top.
    QString currentScreen() const;
    QString messageText() const { return m_messageText; }
    int messageKind() const { return int(m_messageKind); }
    bool messageVisible() const { return m_messageTimer.isActive(); }
    // Hides the message bar at once (a click on it).
    Q_INVOKABLE void dismissMessage();

Q_SIGNALS:
    void routesChanged();
    void messageChanged();
    // What the StackView does; `properties` are given to the new screen.
    void pushRequested(const QUrl &url, const QVariantMap &properties);
    // fadeInMs > 0: the new screen fades in over that long, over the old one.
    void replaceRequested(const QUrl &url, const QVariantMap &properties, int fadeInMs);
    void replaceAllRequested(const QUrl &url, const QVariantMap &properties);
    void popRequested();

private:
    using Answer = QPromise<std::optional<QVariant>>;
    struct Entry {
        Route route;
        RouteScreen screen;
        QPointer<QObject> item;
        std::shared_ptr<Answer> answer; // set while someone waits for the screen's result
    };

    // The entry for `route`, or none (logged, and in the message bar) when it cannot be shown.
    std::optional<Entry> resolve(Route route);
    void pushEntry(Entry entry);
    static void answer(const std::shared_ptr<Answer> &answer, std::optional<QVariant> value);

    QList<Entry> m_entries;
    QString m_messageText;
    MessageKind m_messageKind = MessageKind::Info;
    QTimer m_messageTimer;
};

} // namespace kelm
