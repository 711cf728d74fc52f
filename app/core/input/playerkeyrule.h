#pragma once

#include "core/input/appaction.h"
#include "core/input/keymapping.h"

#include <QtGlobal>

#include <optional>

namespace kelm {

// How the player reads its keys and mouse buttons, beside the app-wide key table: the screen's
// own handler runs the action and the app-wide table still sees the key.
//
// A key counts when it goes down, not in the repeats of a held key; the first action in action
// order whose binding is that keyboard key wins (so Escape bound to both back and menu means
// back); a key no action holds gives nothing. Zapping reads its keys the same way before its
// own fallbacks.
std::optional<AppAction> playerActionForKey(const KeyMapping &mapping, int qtKey, Qt::KeyboardModifiers modifiers,
                                            bool autoRepeat);

// A press anywhere on the player: only a press of exactly the secondary, middle, back or forward
// button has a code (the primary button never does), and the first action in action order bound
// to that code wins. Wheel codes never come from a press: the wheel sets the volume there.
std::optional<AppAction> playerActionForPointer(const KeyMapping &mapping, Qt::MouseButtons buttons);

} // namespace kelm
