#pragma once

#include "composition/player/playeropener.h"
#include "core/navigation/navigator.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace kelm {

// The navigator of the application: the route stack, the message bar and the way to the
// player. It keeps the routes; the root's StackView shows them, following the requests.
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
    ~AppNavigator() override;

    // The navigator the composition installed (QML reads the same object).
    static AppNavigator *create(QQmlEngine *, QJSEngine *);
    static void setInstance(AppNavigator *navigator);

    // The file of a screen: qrc:/qt/qml/<module as a path>/<screen>.qml; empty when the names
    // are not a module and a type name, or when no such screen was built into the program.
    static QUrl screenUrl(const Route &route);

    void openPlayer(ContentList items, int index) override;
    void push(Route route) override;
    void replace(Route route) override;
    void replaceAll(Route route) override;
    void pop() override;
    void showMessage(QString text, MessageKind kind) override;

    void setPlayerOpener(std::shared_ptr<PlayerOpener> opener) { m_player = std::move(opener); }
    // The first route, shown when the root starts; it is never popped.
    void start(Route route);
    // The file of the first route's screen, for the root's view; empty before start().
    Q_INVOKABLE QUrl firstScreenUrl() const;

    const QList<Route> &routes() const { return m_routes; }
    int depth() const { return int(m_routes.size()); }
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
    bool resolve(const Route &route, QUrl &url) const;

    QList<Route> m_routes;
    QString m_messageText;
    MessageKind m_messageKind = MessageKind::Info;
    QTimer m_messageTimer;
    std::shared_ptr<PlayerOpener> m_player;
};

} // namespace kelm
