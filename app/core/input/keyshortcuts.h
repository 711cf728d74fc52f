#pragma once

#include "core/input/appaction.h"
#include "core/input/keymapping.h"
#include "core/state/statecontainer.h"

#include <optional>
#include <vector>

namespace kelm {

// What an app-wide shortcut does with its key: up, down, left and right move the keyboard
// focus (not while a text field moves its cursor), select activates the focused control (only
// a control that handles activation itself: the app's own activation does nothing), and the
// other six raise their action request at the focused item (RemoteKeys.onAction).
enum class ShortcutIntent { moveFocus, activate, request };
ShortcutIntent shortcutIntent(AppAction action);

// One single-key shortcut: the key alone (no Control, Shift, Alt or Meta; Num Lock ignored;
// auto-repeat included) stands for the action.
struct KeyShortcut {
    qint64 key = 0;
    AppAction action = AppAction::up;
    bool operator==(const KeyShortcut &) const = default;
};

// The app-wide key table: exactly the shortcuts of the keyboard bindings, so a key without a
// binding has no app-wide meaning. Mouse codes are not in it (see MouseActions).
class KeyShortcutTable {
public:
    std::optional<AppAction> actionForKey(qint64 logicalKeyId) const;
    // In the order the keys were first added.
    const std::vector<KeyShortcut> &entries() const { return m_entries; }
    // Binds the key to the action, in place of an earlier entry of the same key.
    void put(qint64 key, AppAction action);
    bool operator==(const KeyShortcutTable &) const = default;

private:
    std::vector<KeyShortcut> m_entries;
};

// Adds at most one entry: nothing for a code of 0 or less (mouse and wheel codes) or a code
// that is no keyboard key; otherwise the key for the action. A later binding of the same key
// replaces the earlier entry.
void addKeyShortcut(KeyShortcutTable &table, AppAction action, const KeyBinding &binding);
// addKeyShortcut for every binding, in action order, on an empty table.
KeyShortcutTable buildKeyShortcutTable(const KeyMapping &mapping);

// The table of the current mapping, rebuilt whenever a binding changes.
extern const Provider<DerivedHolder<KeyShortcutTable>> keyShortcutTableProvider;

} // namespace kelm
