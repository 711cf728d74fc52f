#pragma once

#include "core/input/appaction.h"
#include "core/state/statecontainer.h"

#include <QString>

#include <array>
#include <optional>

namespace kelm {

// What one action is bound to: a logical key id (positive) or a mouse code (negative), and
// the label the controls settings show.
struct KeyBinding {
    qint64 code = 0;
    QString label;

    bool operator==(const KeyBinding &) const = default;
};

// One binding per action, indexed in action order.
struct KeyMapping {
    std::array<KeyBinding, allAppActions.size()> bindings;

    const KeyBinding &operator[](AppAction action) const { return bindings[std::size_t(action)]; }
    KeyBinding &operator[](AppAction action) { return bindings[std::size_t(action)]; }
    bool operator==(const KeyMapping &) const = default;

    // The first action in action order bound to this keyboard key (codes of 0 or less never
    // match a key).
    std::optional<AppAction> actionForKey(qint64 logicalKeyId) const;
    // The first action in action order bound to this mouse code.
    std::optional<AppAction> actionForMouseCode(int code) const;
};

// Arrows, Enter, Escape, Space, F1, Context Menu, and the wheel for the page actions.
KeyMapping defaultKeyBindings();

// The current mapping of the process. It starts from the defaults; the controls settings
// publish a new mapping through it, and every remote-style view follows at once.
using KeyMappingNotifier = StateHolder<KeyMapping>;
extern const Provider<KeyMappingNotifier> keyMappingProvider;

} // namespace kelm
