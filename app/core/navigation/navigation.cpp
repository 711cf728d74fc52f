/*
 * Connects callers that hold routes as QVariant to the navigator. Navigation unwraps the variant
 * and moves the route on, so a value of another type opens nothing and leaves only a warning in
 * the log. QmlRoutes works the other way, wrapping what Routes builds into a variant.
 */
#include "core/navigation/navigation.h"

#include "core/logging.h"
#include "core/navigation/navigator.h"

#include <algorithm>
#include <optional>

namespace kelm {

namespace {

std::optional<Route> routeOf(const QVariant &value)
{
    // The type must match exactly: for a type that cannot convert, value<Route>() would quietly
    // give a default Route and the navigator would receive it.
    if (value.metaType() != QMetaType::fromType<Route>()) {
        qCWarning(lcCore).noquote() << QStringLiteral("🧭 Route refusée: %1 n'est pas une route")
                                           .arg(QString::fromLatin1(value.typeName()));
        return std::nullopt;
    }
    return value.value<Route>();
}

} // namespace

void Navigation::push(const QVariant &route)
{
    if (std::optional<Route> r = routeOf(route))
        navigator().push(std::move(*r));
}

void Navigation::replace(const QVariant &route)
{
    if (std::optional<Route> r = routeOf(route))
        navigator().replace(std::move(*r));
}

void Navigation::replaceAll(const QVariant &route)
{
    if (std::optional<Route> r = routeOf(route))
        navigator().replaceAll(std::move(*r));
}

void Navigation::pop()
{
    navigator().pop();
}

void Navigation::finish(QObject *screen, const QVariant &value)
{
    navigator().finish(screen, value);
}

void Navigation::showMessage(const QString &text, int kind)
{
    // An integer that matches no case below is shown as Info.
    MessageKind k = MessageKind::Info;
    switch (kind) {
    case Success: k = MessageKind::Success; break;
    case Error: k = MessageKind::Error; break;
    case Notice: k = MessageKind::Notice; break;
    default: break;
    }
    navigator().showMessage(text, k);
}

QVariant QmlRoutes::chooseAccount() const
{
    return QVariant::fromValue(Routes::chooseAccount());
}

QVariant QmlRoutes::home() const
{
    return QVariant::fromValue(Routes::home());
}

QVariant QmlRoutes::settings(int tab) const
{
    // A tab out of range lands on the nearest end, so -1 gives 0, and the cast stays below
    // SettingsTabCount.
    return QVariant::fromValue(Routes::settings(SettingsTab(std::clamp(tab, 0, SettingsTabCount - 1))));
}

QVariant QmlRoutes::speedTest() const
{
    return QVariant::fromValue(Routes::speedTest());
}

} // namespace kelm
