/*
 * Keeps the stack of open routes and tells the view by signals which screen to push, replace or
 * pop. A route is first resolved to an existing QML file; when that fails the stack stays as it
 * was, except in start(), which has emptied it by then. The stack changes before the request goes
 * out, and the view reports the new item back through screenShown(), which finish() needs to
 * recognise its caller. A promise in the entry carries a screen's result to its waiter and is
 * answered when the entry leaves the stack.
 */
#include "composition/navigation/appnavigator.h"

#include "composition/logging.h"
#include "core/navigation/writefailure.h"

#include <QFile>
#include <QQmlEngine>

#include <algorithm>

namespace kelm {

namespace {

// A QPointer, so that a destroyed navigator reads as null and create() makes a new one instead of
// returning a dangling pointer.
QPointer<AppNavigator> &instance()
{
    static QPointer<AppNavigator> navigator;
    return navigator;
}

} // namespace

AppNavigator::AppNavigator(QObject *parent) : QObject(parent)
{
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(messageDurationMs);
    // The running timer is what counts as visible. A single-shot timer is already inactive when it
    // fires, so this signal makes bindings read messageVisible as false.
    connect(&m_messageTimer, &QTimer::timeout, this, &AppNavigator::messageChanged);
}

AppNavigator::~AppNavigator()
{
    for (const Entry &entry : std::as_const(m_entries))
        answer(entry.answer, std::nullopt);
}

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
    Result<RouteScreen> screen = screenOf(route);
    if (!screen)
        return {};
    const QUrl url = screen->url();
    // The resource path is the URL path behind a colon: qrc:/qt/qml/Kelm/Home/HomeScreen.qml is
    // looked up as :/qt/qml/Kelm/Home/HomeScreen.qml.
    return QFile::exists(QLatin1Char(':') + url.path()) ? url : QUrl();
}

std::optional<AppNavigator::Entry> AppNavigator::resolve(Route route)
{
    Result<RouteScreen> screen = screenOf(route);
    if (!screen) {
        showMessage(errorMessageText(screen.error()), MessageKind::Error);
        return std::nullopt;
    }
    if (!QFile::exists(QLatin1Char(':') + screen->url().path())) {
        qCWarning(lcApp).noquote() << QStringLiteral("🧭 Écran absent du programme: %1/%2").arg(screen->module, screen->type);
        return std::nullopt;
    }
    return Entry{std::move(route), std::move(*screen), {}, {}};
}

void AppNavigator::answer(const std::shared_ptr<Answer> &answer, std::optional<QVariant> value)
{
    // The first answer wins: once finish() has delivered a value, the pop and the later
    // destruction of the item try again with none and change nothing.
    if (!answer || answer->future().isFinished())
        return;
    answer->addResult(std::move(value));
    answer->finish();
}

QList<Route> AppNavigator::routes() const
{
    QList<Route> routes;
    for (const Entry &entry : m_entries)
        routes.append(entry.route);
    return routes;
}

QString AppNavigator::currentScreen() const
{
    if (m_entries.isEmpty())
        return {};
    const RouteScreen &screen = m_entries.constLast().screen;
    return screen.module + QLatin1Char('/') + screen.type;
}

void AppNavigator::start(Route route)
{
    for (const Entry &entry : std::as_const(m_entries))
        answer(entry.answer, std::nullopt);
    m_entries.clear();
    if (std::optional<Entry> entry = resolve(std::move(route)))
        m_entries.append(std::move(*entry));
    Q_EMIT routesChanged();
}

QUrl AppNavigator::firstScreenUrl() const
{
    return m_entries.isEmpty() ? QUrl() : m_entries.constFirst().screen.url();
}

void AppNavigator::screenShown(QObject *item)
{
    if (!item || m_entries.isEmpty() || m_entries.constLast().item)
        return;
    Entry &top = m_entries.last();
    top.item = item;
    // The lambda holds the promise itself, not the entry, which may have moved or left the list by
    // the time the item is destroyed.
    if (top.answer)
        connect(item, &QObject::destroyed, this, [pending = top.answer] { answer(pending, std::nullopt); });
}

void AppNavigator::pushEntry(Entry entry)
{
    const QUrl url = entry.screen.url();
    const QVariantMap properties = entry.screen.properties;
    // Appended before the signals, so a view that creates the screen at once and calls
    // screenShown() finds the new entry on top.
    m_entries.append(std::move(entry));
    Q_EMIT routesChanged();
    Q_EMIT pushRequested(url, properties);
}

void AppNavigator::push(Route route)
{
    if (std::optional<Entry> entry = resolve(std::move(route)))
        pushEntry(std::move(*entry));
}

QCoro::Task<std::optional<QVariant>> AppNavigator::pushForResult(Route route)
{
    std::optional<Entry> entry = resolve(std::move(route));
    if (!entry)
        co_return std::nullopt;
    auto pending = std::make_shared<Answer>();
    pending->start();
    // Taken before the promise moves into the entry; if the screen finishes during pushEntry(),
    // the future already holds the value.
    QFuture<std::optional<QVariant>> answered = pending->future();
    entry->answer = std::move(pending);
    pushEntry(std::move(*entry));
    std::optional<QVariant> value = co_await answered;
    co_return value;
}

void AppNavigator::finish(const QObject *screen, QVariant value)
{
    if (m_entries.isEmpty())
        return;
    Entry &top = m_entries.last();
    bool onTop = false;
    // Walks up the parents, so a call from an object nested in the screen counts too. Without a
    // living item reported for the top route nothing matches.
    for (const QObject *o = screen; o && top.item && !onTop; o = o->parent())
        onTop = o == top.item;
    if (!onTop) {
        qCWarning(lcApp).noquote() << QStringLiteral("🧭 Fin ignorée: %1 n'est pas l'écran du dessus").arg(currentScreen());
        return;
    }
    // Must come before pop(), which would answer none. On the last remaining route the waiter gets
    // its value, but pop() keeps the screen.
    answer(top.answer, std::move(value));
    pop();
}

void AppNavigator::replace(Route route)
{
    std::optional<Entry> entry = resolve(std::move(route));
    if (!entry)
        return;
    const QUrl url = entry->screen.url();
    const QVariantMap properties = entry->screen.properties;
    const int fadeInMs = std::max(entry->route.fadeInMs, 0);
    if (m_entries.isEmpty()) {
        m_entries.append(std::move(*entry));
    } else {
        answer(m_entries.constLast().answer, std::nullopt);
        m_entries.last() = std::move(*entry);
    }
    Q_EMIT routesChanged();
    Q_EMIT replaceRequested(url, properties, fadeInMs);
}

void AppNavigator::replaceAll(Route route)
{
    std::optional<Entry> entry = resolve(std::move(route));
    if (!entry)
        return;
    const QUrl url = entry->screen.url();
    const QVariantMap properties = entry->screen.properties;
    // The new route is resolved by now, so waiters are only turned away when their screens really
    // go.
    for (const Entry &old : std::as_const(m_entries))
        answer(old.answer, std::nullopt);
    m_entries = {std::move(*entry)};
    Q_EMIT routesChanged();
    Q_EMIT replaceAllRequested(url, properties);
}

void AppNavigator::pop()
{
    if (m_entries.size() <= 1)
        return;
    answer(m_entries.constLast().answer, std::nullopt);
    m_entries.removeLast();
    Q_EMIT routesChanged();
    Q_EMIT popRequested();
}

void AppNavigator::showMessage(QString text, MessageKind kind)
{
    m_messageText = std::move(text);
    m_messageKind = kind;
    // Restarts a running timer, so a new message gets its full time; started before the signal, so
    // that messageVisible already reads true.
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
