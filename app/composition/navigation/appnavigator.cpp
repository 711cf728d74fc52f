#include "composition/navigation/appnavigator.h"

#include "composition/logging.h"

#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>

namespace kelm {

namespace {

QPointer<AppNavigator> &instance()
{
    static QPointer<AppNavigator> navigator;
    return navigator;
}

} // namespace

AppNavigator::AppNavigator(QObject *parent) : QObject(parent), m_player(playerScreenOpener())
{
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(messageDurationMs);
    connect(&m_messageTimer, &QTimer::timeout, this, &AppNavigator::messageChanged);
}

AppNavigator::~AppNavigator() = default;

AppNavigator *AppNavigator::create(QQmlEngine *, QJSEngine *)
{
    AppNavigator *navigator = instance();
    if (!navigator) {
        qCWarning(lcApp) << "🧭 Aucun navigateur installé: la racine en crée un";
        navigator = new AppNavigator(nullptr);
        instance() = navigator;
        return navigator; // owned by the engine
    }
    QQmlEngine::setObjectOwnership(navigator, QQmlEngine::CppOwnership);
    return navigator;
}

void AppNavigator::setInstance(AppNavigator *navigator)
{
    instance() = navigator;
}

QUrl AppNavigator::screenUrl(const Route &route)
{
    static const QRegularExpression module(QStringLiteral("^[A-Z][A-Za-z0-9]*(\\.[A-Z][A-Za-z0-9]*)*$"));
    static const QRegularExpression type(QStringLiteral("^[A-Z][A-Za-z0-9]*$"));
    if (!module.match(route.module).hasMatch() || !type.match(route.screen).hasMatch())
        return {};
    const QString path = QStringLiteral("/qt/qml/") + QString(route.module).replace(QLatin1Char('.'), QLatin1Char('/'))
                         + QLatin1Char('/') + route.screen + QStringLiteral(".qml");
    if (!QFile::exists(QLatin1Char(':') + path))
        return {};
    return QUrl(QStringLiteral("qrc:") + path);
}

bool AppNavigator::resolve(const Route &route, QUrl &url) const
{
    url = screenUrl(route);
    if (url.isEmpty())
        qCWarning(lcApp).noquote() << QStringLiteral("🧭 Écran inconnu: %1/%2").arg(route.module, route.screen);
    return !url.isEmpty();
}

QString AppNavigator::currentScreen() const
{
    return m_routes.isEmpty() ? QString() : m_routes.constLast().module + QLatin1Char('/') + m_routes.constLast().screen;
}

void AppNavigator::start(Route route)
{
    m_routes = {std::move(route)};
    Q_EMIT routesChanged();
}

QUrl AppNavigator::firstScreenUrl() const
{
    return m_routes.isEmpty() ? QUrl() : screenUrl(m_routes.constFirst());
}

void AppNavigator::openPlayer(ContentList items, int index)
{
    m_player->openPlayer(*this, std::move(items), index);
}

void AppNavigator::push(Route route)
{
    QUrl url;
    if (!resolve(route, url))
        return;
    m_routes.append(route);
    Q_EMIT routesChanged();
    Q_EMIT pushRequested(url, route.properties);
}

void AppNavigator::replace(Route route)
{
    QUrl url;
    if (!resolve(route, url))
        return;
    if (m_routes.isEmpty())
        m_routes.append(route);
    else
        m_routes.last() = route;
    Q_EMIT routesChanged();
    Q_EMIT replaceRequested(url, route.properties, std::max(route.fadeInMs, 0));
}

void AppNavigator::replaceAll(Route route)
{
    QUrl url;
    if (!resolve(route, url))
        return;
    m_routes = {route};
    Q_EMIT routesChanged();
    Q_EMIT replaceAllRequested(url, route.properties);
}

void AppNavigator::pop()
{
    if (m_routes.size() <= 1)
        return;
    m_routes.removeLast();
    Q_EMIT routesChanged();
    Q_EMIT popRequested();
}

void AppNavigator::showMessage(QString text, MessageKind kind)
{
    m_messageText = std::move(text);
    m_messageKind = kind;
    m_messageTimer.start();
    Q_EMIT messageChanged();
}

void AppNavigator::dismissMessage()
{
    if (!m_messageTimer.isActive())
        return;
    m_messageTimer.stop();
    Q_EMIT messageChanged();
}

} // namespace kelm
