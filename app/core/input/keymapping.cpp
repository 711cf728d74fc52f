/*
 * Ties each action to one key or mouse code and finds the action for a code that comes in. The
 * sign of a code separates keyboard from mouse, and 0 belongs to neither, so an action bound to 0
 * is never found. The notifier treats the mapping as a value: a change edits a copy, publishes it
 * and then writes it to the settings, while loading publishes without writing.
 */
#include "core/input/keymapping.h"

#include "core/input/logicalkeys.h"
#include "core/settings/settingskeys.h"

#include <QKeyEvent>

namespace kelm {

std::optional<AppAction> KeyMapping::actionForKey(qint64 logicalKeyId) const
{
    // Without this test a key that has no id (0) would match an action whose code is 0.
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

std::optional<AppAction> KeyMapping::actionForKeyEvent(const QKeyEvent &event) const
{
    // Modifiers only help to tell the keypad from the main keys, so Ctrl+A finds the same action
    // as A.
    return actionForKey(logicalKeyId(event.key(), event.modifiers()));
}

std::optional<AppAction> KeyMapping::actionForMouseButtons(Qt::MouseButtons buttons) const
{
    // Two buttons held together have no code, so they find no action.
    const int code = mouseCodeForButtons(buttons);
    return code != 0 ? actionForMouseCode(code) : std::nullopt;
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

BoxValue::Map storedKeyMapping(const KeyMapping &mapping)
{
    // The map is filled as a sequence of pairs, which is what keeps the entries in action order.
    BoxValue::Map stored;
    stored.reserve(allAppActions.size());
    for (AppAction action : allAppActions)
        stored.emplace_back(BoxValue(appActionText(action)), BoxValue(mapping[action].code));
    return stored;
}

KeyMapping keyMappingFromStored(const BoxValue::Map &stored)
{
    // Starting from the defaults lets a partial map work: actions it does not mention keep their
    // default binding. If a key occurs twice, the later entry wins.
    KeyMapping mapping = defaultKeyBindings();
    for (const auto &[key, value] : stored) {
        if (!key.isText() || !value.isInt())
            continue;
        const std::optional<AppAction> action = appActionFromText(key.toText());
        if (!action)
            continue;
        // The integer is taken as it is, without a range test. A code that is no known key still
        // gets a label from keyCodeLabel, and 0 leaves the action unbound.
        mapping[*action] = {value.toInt(), keyCodeLabel(value.toInt())};
    }
    return mapping;
}

// The defaults are in place from the start, so value() is usable before loadKeyMapping has run.
KeyMappingNotifier::KeyMappingNotifier(Settings settings)
    : StateHolder<KeyMapping>(defaultKeyBindings()), m_settings(settings)
{
}

void KeyMappingNotifier::loadKeyMapping()
{
    const std::optional<BoxValue::Map> stored = m_settings.value(SettingsKeys::keyMapping);
    publish(stored ? keyMappingFromStored(*stored) : defaultKeyBindings());
}

void KeyMappingNotifier::setKeyBinding(AppAction action, qint64 code)
{
    // Works on a copy, so the published mapping stays whole until the new one replaces it. Another
    // action that already has this code keeps it.
    KeyMapping next = value();
    next[action] = {code, keyCodeLabel(code)};
    publish(std::move(next));
    // Must follow publish, because saveKeyMapping writes whatever value() holds at that moment.
    saveKeyMapping();
}

void KeyMappingNotifier::resetKeyMapping()
{
    publish(defaultKeyBindings());
    // Writes the defaults out as ordinary entries; the setting is not removed.
    saveKeyMapping();
}

void KeyMappingNotifier::saveKeyMapping()
{
    // Not awaited; a failed write is logged by Settings and not reported further.
    (void)m_settings.write(SettingsKeys::keyMapping, storedKeyMapping(value()));
}

const Provider<KeyMappingNotifier> keyMappingProvider{
    "keyMappingProvider", [](StateContainer &container) -> Result<std::unique_ptr<KeyMappingNotifier>> {
        auto notifier = std::make_unique<KeyMappingNotifier>(Settings::of(container));
        // Loaded before the notifier is handed over, so its first reader already sees the stored
        // bindings.
        notifier->loadKeyMapping();
        return notifier;
    }};

KeyMapping currentKeyMapping()
{
    // A container whose provider fails to give a notifier is treated like no container at all: the
    // caller gets the defaults.
    if (StateContainer *container = StateContainer::current())
        if (Result<KeyMappingNotifier *> holder = container->read(keyMappingProvider))
            return (*holder)->value();
    return defaultKeyBindings();
}

} // namespace kelm
