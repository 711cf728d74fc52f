#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace {

TEST(KeyMapping, DefaultsAreTheStoredCodesWithTheirFrenchLabels)
{
    // The codes as key_mapping stores them: settings written by any earlier version bind these.
    const struct {
        AppAction action;
        qint64 code;
        const char *label;
    } cases[] = {
        {AppAction::up, 4294968068, "Haut"},          {AppAction::down, 4294968065, "Bas"},
        {AppAction::left, 4294968066, "Gauche"},      {AppAction::right, 4294968067, "Droite"},
        {AppAction::select, 4294967309, "Entrée"},    {AppAction::back, 4294967323, "Echap"},
        {AppAction::playPause, 32, "Espace"},         {AppAction::info, 4294969345, "F1"},
        {AppAction::menu, 4294968581, "Menu"},        {AppAction::pageUp, -4, "Roulette Haut"},
        {AppAction::pageDown, -5, "Roulette Bas"},
    };
    const KeyMapping defaults = defaultKeyBindings();
    for (const auto &c : cases) {
        SCOPED_TRACE(appActionText(c.action).toStdString());
        EXPECT_EQ(defaults[c.action].code, c.code);
        EXPECT_EQ(defaults[c.action].label, QString::fromUtf8(c.label));
    }
}

TEST(KeyMapping, QtKeysBecomeTheLogicalIdsOfTheBindings)
{
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        qint64 id;
    } cases[] = {
        {Qt::Key_Up, {}, 4294968068},
        {Qt::Key_Return, {}, 4294967309},
        {Qt::Key_Enter, Qt::KeypadModifier, 4294967309}, // the keypad's Enter selects too
        {Qt::Key_Escape, {}, 4294967323},
        {Qt::Key_Space, {}, 32},
        {Qt::Key_W, {}, 119},        // letters are their lower-case character
        {Qt::Key_W, Qt::ShiftModifier, 119},
        {Qt::Key_5, {}, 53},
        {Qt::Key_5, Qt::KeypadModifier, 8589935157}, // a keypad digit is a key of its own
        {Qt::Key_0, Qt::KeypadModifier, 8589935152},
        {Qt::Key_F1, {}, 4294969345},
        {Qt::Key_Menu, {}, 4294968581},
        {Qt::Key_ChannelUp, {}, 4294970635},
        {Qt::Key_ChannelDown, {}, 4294970634},
        {Qt::Key_Up, Qt::KeypadModifier, 4294968068}, // Num Lock off: the keypad's arrows
        {Qt::Key_unknown, {}, 0},
        {Qt::Key_Shift, {}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(logicalKeyId(c.key, c.modifiers), c.id) << std::hex << c.key;
}

TEST(KeyMapping, LabelsOfCodes)
{
    const std::pair<qint64, QString> cases[] = {
        {119, "W"},
        {4294969345, "F1"},
        {-2, "Clic Droit"},
        {-3, "Clic Molette"},
        {-6, "Souris (Retour)"},
        {-7, "Souris (Avance)"},
        {-1, "Souris (-1)"},
        {4294999999, "Touche inconnu (4294999999)"},
    };
    for (const auto &[code, label] : cases)
        EXPECT_EQ(keyCodeLabel(code), label) << code;
    EXPECT_TRUE(isKeyboardKey(119));
    EXPECT_TRUE(isKeyboardKey(4294968068));
    EXPECT_FALSE(isKeyboardKey(-4));
    EXPECT_FALSE(isKeyboardKey(0));
    EXPECT_FALSE(isKeyboardKey(4294999999));
}

TEST(KeyMapping, LookUpTakesTheFirstActionInOrder)
{
    KeyMapping m = defaultKeyBindings();
    // Escape also bound to menu: back comes first and keeps it.
    m[AppAction::menu] = {LogicalKey::escape, QStringLiteral("Escape")};
    EXPECT_EQ(m.actionForKey(LogicalKey::escape), AppAction::back);
    // up moved to W: the arrow means nothing any more.
    m[AppAction::up] = {119, QStringLiteral("W")};
    EXPECT_EQ(m.actionForKey(119), AppAction::up);
    EXPECT_EQ(m.actionForKey(LogicalKey::arrowUp), std::nullopt);
    // Mouse codes never match a key, keys never match a mouse code.
    EXPECT_EQ(m.actionForKey(-4), std::nullopt);
    EXPECT_EQ(m.actionForMouseCode(-4), AppAction::pageUp);
    EXPECT_EQ(m.actionForMouseCode(-2), std::nullopt);
    EXPECT_EQ(m.actionForMouseCode(32), std::nullopt);
}

TEST(KeyMapping, TextFormsOfActions)
{
    EXPECT_EQ(appActionText(AppAction::playPause), "AppAction.playPause");
    EXPECT_EQ(appActionFromText("AppAction.pageDown"), AppAction::pageDown);
    EXPECT_EQ(appActionFromText("AppAction.zoom"), std::nullopt);
    EXPECT_EQ(appActionFromText("playPause"), std::nullopt);
}

} // namespace
