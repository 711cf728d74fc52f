/*
 * Translates the player's key and button presses into actions by lookup in the given mapping,
 * keeping no state.
 */
#include "core/input/playerkeyrule.h"

#include "core/input/logicalkeys.h"

namespace kelm {

std::optional<AppAction> playerActionForKey(const KeyMapping &mapping, int qtKey, Qt::KeyboardModifiers modifiers,
                                            bool autoRepeat)
{
    if (autoRepeat)
        return std::nullopt;
    // Bindings hold logical ids, not Qt codes: Qt::Key_W (87) must be looked up as 119.
    return mapping.actionForKey(logicalKeyId(qtKey, modifiers));
}

std::optional<AppAction> playerActionForPointer(const KeyMapping &mapping, Qt::MouseButtons buttons)
{
    return mapping.actionForMouseButtons(buttons);
}

} // namespace kelm
