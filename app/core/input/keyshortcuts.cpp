/*
 * Turns the action mapping into a table searched by key, and sorts actions by what their shortcut
 * does. Bindings go in one by one in action order, and the provider derives the result from the
 * current mapping.
 */
#include "core/input/keyshortcuts.h"

#include "core/input/logicalkeys.h"

#include <algorithm>

namespace kelm {

ShortcutIntent shortcutIntent(AppAction action)
{
    if (isDirectional(action))
        return ShortcutIntent::moveFocus;
    if (action == AppAction::select)
        return ShortcutIntent::activate;
    return ShortcutIntent::request;
}

std::optional<AppAction> KeyShortcutTable::actionForKey(qint64 logicalKeyId) const
{
    // put keeps each key unique, so the first hit is the only one.
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const KeyShortcut &s) { return s.key == logicalKeyId; });
    return it != m_entries.end() ? std::optional<AppAction>(it->action) : std::nullopt;
}

void KeyShortcutTable::put(qint64 key, AppAction action)
{
    // Overwriting keeps the entry's place. If up and info share a key, the entry stays where up
    // put it but now means info, whereas KeyMapping::actionForKey answers up.
    for (KeyShortcut &s : m_entries) {
        if (s.key == key) {
            s.action = action;
            return;
        }
    }
    m_entries.push_back({key, action});
}

void addKeyShortcut(KeyShortcutTable &table, AppAction action, const KeyBinding &binding)
{
    if (binding.code <= 0 || !isKeyboardKey(binding.code))
        return;
    table.put(binding.code, action);
}

KeyShortcutTable buildKeyShortcutTable(const KeyMapping &mapping)
{
    KeyShortcutTable table;
    for (AppAction action : allAppActions)
        addKeyShortcut(table, action, mapping[action]);
    return table;
}

// The last argument names the provider this table depends on; the builder reads that same
// provider.
const Provider<DerivedHolder<KeyShortcutTable>> keyShortcutTableProvider = derivedProvider<KeyShortcutTable>(
    "keyShortcutTableProvider",
    [](StateContainer &container) { return buildKeyShortcutTable(container.get(keyMappingProvider).value()); },
    keyMappingProvider);

} // namespace kelm
