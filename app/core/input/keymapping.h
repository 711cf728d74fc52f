#pragma once

#include "core/box/boxvalue.h"
#include "core/input/appaction.h"
#include "core/settings/settings.h"
#include "core/state/statecontainer.h"

#include <QString>

#include <array>
#include <optional>

class QKeyEvent;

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

    // The screens' own look-up (the player, zapping): the first action in action order bound
    // to this keyboard key (codes of 0 or less never match a key).
    std::optional<AppAction> actionForKey(qint64 logicalKeyId) const;
    // The first action in action order bound to this mouse code.
    std::optional<AppAction> actionForMouseCode(int code) const;

    // The same look-ups for Qt's events: a key press (whatever its modifiers) and a mouse press
    // by its exact button set.
    std::optional<AppAction> actionForKeyEvent(const QKeyEvent &event) const;
    std::optional<AppAction> actionForMouseButtons(Qt::MouseButtons buttons) const;
};

// Arrows, Enter, Escape, Space, F1, Context Menu, and the wheel for the page actions.
KeyMapping defaultKeyBindings();

// The stored form, settings key key_mapping: "AppAction.up" and the other text forms to the
// bound code, one entry per action, in action order. Labels are not stored.
BoxValue::Map storedKeyMapping(const KeyMapping &mapping);
// The defaults with every readable entry of a stored map applied in turn, each labelled by
// keyCodeLabel; an entry whose key names no action or whose value is not an integer is skipped.
KeyMapping keyMappingFromStored(const BoxValue::Map &stored);

// Holds the current mapping of the process: loaded from key_mapping when first read, changed
// only by setKeyBinding and resetKeyMapping, each of which publishes a new mapping and saves
// it at once (without waiting for the write). Every screen follows a change at once: the
// app-wide key table (keyshortcuts.h) and the screens' look-ups read the current mapping.
class KeyMappingNotifier : public StateHolder<KeyMapping> {
    Q_OBJECT
public:
    explicit KeyMappingNotifier(Settings settings);

    // The defaults, then the stored entries; a stored value that is not a map (or a settingsBox
    // that cannot be read) leaves the defaults.
    void loadKeyMapping();
    void setKeyBinding(AppAction action, qint64 code);
    void resetKeyMapping();

private:
    void saveKeyMapping();

    Settings m_settings;
};

extern const Provider<KeyMappingNotifier> keyMappingProvider;

// The mapping of the process's state container, or the defaults where there is none (a pop-out
// window, a test without one).
KeyMapping currentKeyMapping();

} // namespace kelm
