// The player's reading of keys and mouse buttons: first match in action order, presses only.

#include "core/input/logicalkeys.h"
#include "core/input/playerkeyrule.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// Turns an optional action into text. Both sides of each comparison below go through it, so a
// failed row prints action names, or "nothing" for an empty result.
std::string describe(std::optional<AppAction> action)
{
    return action ? appActionName(*action).toStdString() : std::string("nothing");
}

} // namespace

TEST(PlayerKeyRule, KeysGiveTheFirstBoundActionAndOnlyWhenPressed)
{
    KeyMapping rebound = defaultKeyBindings();
    // 119 is the logical id of a plain W, the lower-case character. Moving the action replaces its
    // old code, so the arrow row on this mapping expects nothing.
    rebound[AppAction::up] = {119, QStringLiteral("W")};                         // W, and Up unbound
    // back still holds Escape from the defaults and comes before menu in action order, so the
    // Escape row expects back.
    rebound[AppAction::menu] = {LogicalKey::escape, QStringLiteral("Echap")};   // Escape twice
    // A keypad digit has its own id: 8589935152 + 5 = 8589935157, while the main row's 5 is 53.
    // Only the press with KeypadModifier may therefore give info.
    rebound[AppAction::info] = {LogicalKey::numpad0 + 5, QStringLiteral("5")};  // keypad 5
    const KeyMapping defaults = defaultKeyBindings();

    const struct {
        const char *what;
        // A reference, so rows share the two mappings above; both must outlive the table.
        const KeyMapping &mapping;
        int key;
        Qt::KeyboardModifiers modifiers;
        // True marks a repeat of a held key, which must give nothing even where the key is bound,
        // as Up is in the defaults.
        bool autoRepeat;
        std::optional<AppAction> expected;
    } cases[] = {
        {"arrow up", defaults, Qt::Key_Up, {}, false, AppAction::up},
        {"arrow right", defaults, Qt::Key_Right, {}, false, AppAction::right},
        {"enter selects", defaults, Qt::Key_Return, {}, false, AppAction::select},
        {"the keypad's enter too", defaults, Qt::Key_Enter, Qt::KeypadModifier, false, AppAction::select},
        {"space", defaults, Qt::Key_Space, {}, false, AppAction::playPause},
        {"escape", defaults, Qt::Key_Escape, {}, false, AppAction::back},
        {"F1", defaults, Qt::Key_F1, {}, false, AppAction::info},
        {"context menu", defaults, Qt::Key_Menu, {}, false, AppAction::menu},
        {"modifiers play no part", defaults, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, false, AppAction::up},
        {"a held key's repeats", defaults, Qt::Key_Up, {}, true, std::nullopt},
        {"an unbound key", defaults, Qt::Key_Q, {}, false, std::nullopt},
        {"a modifier alone", defaults, Qt::Key_Shift, Qt::ShiftModifier, false, std::nullopt},
        {"page up is the wheel's, not the key's", defaults, Qt::Key_PageUp, {}, false, std::nullopt},
        {"rebound letter", rebound, Qt::Key_W, {}, false, AppAction::up},
        {"the old key of a rebound action", rebound, Qt::Key_Up, {}, false, std::nullopt},
        {"a key bound twice: the first action wins", rebound, Qt::Key_Escape, {}, false, AppAction::back},
        {"a keypad digit", rebound, Qt::Key_5, Qt::KeypadModifier, false, AppAction::info},
        {"the main row's digit is another key", rebound, Qt::Key_5, {}, false, std::nullopt},
    };
    // EXPECT rather than ASSERT: a failing row is named by its text and the remaining rows still
    // run.
    for (const auto &c : cases)
        EXPECT_EQ(describe(playerActionForKey(c.mapping, c.key, c.modifiers, c.autoRepeat)), describe(c.expected))
            << c.what;
}

TEST(PlayerKeyRule, OnlyExactPressesOfTheExtraButtonsCount)
{
    KeyMapping mapping = defaultKeyBindings();
    mapping[AppAction::info] = {MouseCode::secondaryButton, QStringLiteral("Clic Droit")};
    // back and playPause share this code on purpose. The winner follows action order, in which
    // back precedes playPause, not the order of these assignments.
    mapping[AppAction::back] = {MouseCode::backButton, QStringLiteral("Souris (Retour)")};
    mapping[AppAction::playPause] = {MouseCode::backButton, QStringLiteral("Souris (Retour)")};

    const struct {
        const char *what;
        // A set of flags, so a row can hold no button or two. Right alone gives info, but Right
        // with Left must give nothing.
        Qt::MouseButtons buttons;
        std::optional<AppAction> expected;
    } cases[] = {
        {"secondary", Qt::RightButton, AppAction::info},
        {"back, bound twice: the first action wins", Qt::BackButton, AppAction::back},
        {"middle, unbound", Qt::MiddleButton, std::nullopt},
        {"forward, unbound", Qt::ForwardButton, std::nullopt},
        {"the primary button is never bound", Qt::LeftButton, std::nullopt},
        {"two buttons at once", Qt::RightButton | Qt::LeftButton, std::nullopt},
        {"no button", Qt::NoButton, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(playerActionForPointer(mapping, c.buttons)), describe(c.expected)) << c.what;
}
