#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kelm {

// The eleven user actions a key or a mouse button can be bound to. The order is fixed: it is
// the order of the settings rows, of iteration and of look-ups (the first match wins).
enum class AppAction { up, down, left, right, select, back, playPause, info, menu, pageUp, pageDown };

inline constexpr std::array<AppAction, 11> allAppActions{
    AppAction::up,   AppAction::down,      AppAction::left, AppAction::right,
    AppAction::select, AppAction::back,    AppAction::playPause, AppAction::info,
    AppAction::menu, AppAction::pageUp,    AppAction::pageDown};

// "playPause" for AppAction::playPause.
QString appActionName(AppAction action);
// "AppAction.playPause": the stored form.
QString appActionText(AppAction action);
// "action_play_pause": the key of the action's name in the UI texts.
QString appActionTitleKey(AppAction action);
// The action whose text form is `text`; nothing for "AppAction.zoom" or any other text.
std::optional<AppAction> appActionFromText(const QString &text);

// up, down, left, right.
bool isDirectional(AppAction action);

} // namespace kelm
