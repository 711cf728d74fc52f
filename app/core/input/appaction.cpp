/*
 * Converts actions to their text forms and back. The stored form and the UI text key are both
 * built from appActionName, so changing a name there also changes which stored bindings are
 * recognised and which UI text is looked up.
 */
#include "core/input/appaction.h"

namespace kelm {

QString appActionName(AppAction action)
{
    switch (action) {
    case AppAction::up: return QStringLiteral("up");
    case AppAction::down: return QStringLiteral("down");
    case AppAction::left: return QStringLiteral("left");
    case AppAction::right: return QStringLiteral("right");
    case AppAction::select: return QStringLiteral("select");
    case AppAction::back: return QStringLiteral("back");
    case AppAction::playPause: return QStringLiteral("playPause");
    case AppAction::info: return QStringLiteral("info");
    case AppAction::menu: return QStringLiteral("menu");
    case AppAction::pageUp: return QStringLiteral("pageUp");
    case AppAction::pageDown: return QStringLiteral("pageDown");
    }
    // Only a value outside the enum gets here, and its name is empty.
    return {};
}

QString appActionTitleKey(AppAction action)
{
    QString key = QStringLiteral("action_");
    // Each capital becomes an underscore and its small letter: "pageUp" gives "action_page_up".
    for (const QChar c : appActionName(action)) {
        if (c.isUpper())
            key += QLatin1Char('_');
        key += c.toLower();
    }
    return key;
}

QString appActionText(AppAction action)
{
    return QStringLiteral("AppAction.") + appActionName(action);
}

// Builds the text of each action and compares it whole, so case and prefix must match: "up" alone
// finds nothing.
std::optional<AppAction> appActionFromText(const QString &text)
{
    for (AppAction action : allAppActions)
        if (appActionText(action) == text)
            return action;
    return std::nullopt;
}

bool isDirectional(AppAction action)
{
    return action == AppAction::up || action == AppAction::down || action == AppAction::left
           || action == AppAction::right;
}

} // namespace kelm
