#include "core/input/keymapping.h"

#include "core/input/logicalkeys.h"

namespace kelm {

std::optional<AppAction> KeyMapping::actionForKey(qint64 logicalKeyId) const
{
    if (logicalKeyId <= 0)
        return std::nullopt;
    for (AppAction action : allAppActions)
        if ((*this)[action].code == logicalKeyId)
            return action;
    return std::nullopt;
}

std::optional<AppAction> KeyMapping::actionForMouseCode(int code) const
{
    if (code >= 0)
        return std::nullopt;
    for (AppAction action : allAppActions)
        if ((*this)[action].code == code)
            return action;
    return std::nullopt;
}

KeyMapping defaultKeyBindings()
{
    KeyMapping m;
    m[AppAction::up] = {LogicalKey::arrowUp, QStringLiteral("Haut")};
    m[AppAction::down] = {LogicalKey::arrowDown, QStringLiteral("Bas")};
    m[AppAction::left] = {LogicalKey::arrowLeft, QStringLiteral("Gauche")};
    m[AppAction::right] = {LogicalKey::arrowRight, QStringLiteral("Droite")};
    m[AppAction::select] = {LogicalKey::enter, QStringLiteral("Entrée")};
    m[AppAction::back] = {LogicalKey::escape, QStringLiteral("Echap")};
    m[AppAction::playPause] = {LogicalKey::space, QStringLiteral("Espace")};
    m[AppAction::info] = {LogicalKey::f1, QStringLiteral("F1")};
    m[AppAction::menu] = {LogicalKey::contextMenu, QStringLiteral("Menu")};
    m[AppAction::pageUp] = {MouseCode::wheelUp, QStringLiteral("Roulette Haut")};
    m[AppAction::pageDown] = {MouseCode::wheelDown, QStringLiteral("Roulette Bas")};
    return m;
}

const Provider<KeyMappingNotifier> keyMappingProvider{
    "keyMappingProvider", [](StateContainer &) -> Result<std::unique_ptr<KeyMappingNotifier>> {
        return std::make_unique<KeyMappingNotifier>(defaultKeyBindings());
    }};

} // namespace kelm
