#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/input/appinput.h"
#include "core/input/keymapping.h"
#include "core/input/keyshortcuts.h"
#include "core/input/logicalkeys.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"

#include <QTemporaryDir>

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

// The mapping as the app keeps it: a real settings box in a temporary folder.
struct StoredKeyMappingTest : ::testing::Test {
    QTemporaryDir folder;
    BoxStore store;
    std::unique_ptr<StateContainer> container;
    Box *box = nullptr;

    void SetUp() override
    {
        store.initialise(folder.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        Result<Box *> opened = store.open(BoxNames::settings);
        ASSERT_TRUE(opened.ok()) << opened.errorMessage().toStdString();
        box = *opened;
        restart();
    }
    // A new process on the same box: the mapping is loaded again when first read.
    void restart()
    {
        container = std::make_unique<StateContainer>();
        container->setBoxStore(&store);
    }
    KeyMappingNotifier &notifier() { return container->get(keyMappingProvider); }
    const KeyMapping &mapping() { return notifier().value(); }
    void putRaw(BoxValue value) { (void)box->put(SettingsKeys::keyMapping.name, std::move(value)); }
    // The stored map as action text -> code, in stored order.
    std::vector<std::pair<QString, qint64>> stored()
    {
        Result<BoxValue> raw = box->get(SettingsKeys::keyMapping.name);
        std::vector<std::pair<QString, qint64>> out;
        if (!raw.ok() || !raw->isMap())
            return out;
        for (const auto &[k, v] : *raw->as<BoxValue::Map>())
            out.emplace_back(k.toText(), v.isInt() ? v.toInt() : -999);
        return out;
    }
};

TEST_F(StoredKeyMappingTest, NothingStoredGivesTheDefaultsAndWritesNothing)
{
    EXPECT_EQ(mapping(), defaultKeyBindings());
    EXPECT_TRUE(stored().empty());
}

TEST_F(StoredKeyMappingTest, StoredEntriesApplyOneByOneWithTheToolkitsLabels)
{
    BoxValue::Map map;
    map.emplace_back(BoxValue("AppAction.up"), BoxValue(qint64(119)));      // W
    map.emplace_back(BoxValue("AppAction.zoom"), BoxValue(qint64(120)));    // no such action
    map.emplace_back(BoxValue("AppAction.down"), BoxValue("115"));          // text: skipped
    map.emplace_back(BoxValue("AppAction.left"), BoxValue(2.0));            // a real: skipped
    map.emplace_back(BoxValue("AppAction.info"), BoxValue(qint64(-1)));     // unknown mouse code
    map.emplace_back(BoxValue("AppAction.menu"), BoxValue(qint64(4294999999))); // unknown key
    map.emplace_back(BoxValue("AppAction.select"), BoxValue(qint64(4294967309))); // Enter again
    putRaw(BoxValue(std::move(map)));
    restart();

    KeyMapping expected = defaultKeyBindings();
    expected[AppAction::up] = {119, "W"};
    expected[AppAction::info] = {-1, "Souris (-1)"};
    expected[AppAction::menu] = {4294999999, "Touche inconnu (4294999999)"};
    // A loaded binding shows the toolkit's label, not the French default one.
    expected[AppAction::select] = {4294967309, "Enter"};
    EXPECT_EQ(mapping(), expected);
}

TEST_F(StoredKeyMappingTest, AStoredValueThatIsNoMapIsIgnored)
{
    putRaw(BoxValue("AppAction.up=119"));
    restart();
    EXPECT_EQ(mapping(), defaultKeyBindings());
}

TEST_F(StoredKeyMappingTest, ABindingIsPublishedStoredAndLoadedAgain)
{
    const KeyMapping before = mapping();
    notifier().setKeyBinding(AppAction::menu, -2);
    EXPECT_EQ(before, defaultKeyBindings()) << "a published mapping never changes";
    EXPECT_EQ(mapping()[AppAction::menu], (KeyBinding{-2, "Clic Droit"}));

    // Every action is stored, in action order, with its code; labels are not.
    const auto saved = stored();
    ASSERT_EQ(saved.size(), allAppActions.size());
    for (std::size_t i = 0; i < allAppActions.size(); ++i) {
        EXPECT_EQ(saved[i].first, appActionText(allAppActions[i]));
        EXPECT_EQ(saved[i].second, mapping().bindings[i].code);
    }
    restart();
    EXPECT_EQ(mapping()[AppAction::menu], (KeyBinding{-2, "Clic Droit"}));
    // The others come back with their codes, labelled by the toolkit.
    EXPECT_EQ(mapping()[AppAction::back], (KeyBinding{LogicalKey::escape, "Escape"}));
}

TEST_F(StoredKeyMappingTest, ResetWritesAllElevenDefaultCodes)
{
    notifier().setKeyBinding(AppAction::up, 119);
    notifier().setKeyBinding(AppAction::pageDown, -3);
    notifier().resetKeyMapping();
    EXPECT_EQ(mapping(), defaultKeyBindings());
    const std::vector<std::pair<QString, qint64>> expected{
        {"AppAction.up", 4294968068},     {"AppAction.down", 4294968065}, {"AppAction.left", 4294968066},
        {"AppAction.right", 4294968067},  {"AppAction.select", 4294967309}, {"AppAction.back", 4294967323},
        {"AppAction.playPause", 32},      {"AppAction.info", 4294969345}, {"AppAction.menu", 4294968581},
        {"AppAction.pageUp", -4},         {"AppAction.pageDown", -5},
    };
    EXPECT_EQ(stored(), expected);
    restart();
    // Reloaded, the labels are the toolkit's ones, the codes the defaults.
    for (AppAction action : allAppActions)
        EXPECT_EQ(mapping()[action].code, defaultKeyBindings()[action].code);
}

TEST(KeyShortcutTable, HoldsTheKeyboardBindingsOnlyAndALaterBindingOfAKeyWins)
{
    KeyMapping m = defaultKeyBindings();
    m[AppAction::menu] = {LogicalKey::escape, "Escape"}; // Escape for back and for menu
    m[AppAction::info] = {4294999999, "?"};              // no key has this id
    m[AppAction::up] = {-3, "Clic Molette"};            // a mouse code
    const KeyShortcutTable table = buildKeyShortcutTable(m);

    EXPECT_EQ(table.actionForKey(LogicalKey::escape), AppAction::menu);
    EXPECT_EQ(table.actionForKey(LogicalKey::arrowUp), std::nullopt);
    EXPECT_EQ(table.actionForKey(4294999999), std::nullopt);
    EXPECT_EQ(table.actionForKey(LogicalKey::enter), AppAction::select);
    // down, left, right, select, Escape, Space: one entry per key.
    EXPECT_EQ(table.entries().size(), 6u);
    // The screens' own look-up keeps the first action in order.
    EXPECT_EQ(m.actionForKey(LogicalKey::escape), AppAction::back);

    EXPECT_EQ(shortcutIntent(AppAction::left), ShortcutIntent::moveFocus);
    EXPECT_EQ(shortcutIntent(AppAction::select), ShortcutIntent::activate);
    EXPECT_EQ(shortcutIntent(AppAction::pageDown), ShortcutIntent::request);
}

TEST(KeyShortcutTable, FollowsTheMappingOfTheContainer)
{
    StateContainer container; // no box store: the defaults, nothing stored
    const auto &table = container.get(keyShortcutTableProvider);
    EXPECT_EQ(table.value().actionForKey(LogicalKey::enter), AppAction::select);
    container.get(keyMappingProvider).setKeyBinding(AppAction::select, 119);
    EXPECT_EQ(table.value().actionForKey(LogicalKey::enter), std::nullopt);
    EXPECT_EQ(table.value().actionForKey(119), AppAction::select);
}

TEST(MouseActions, OnlyScreenActionsAreRaisedByTheMouse)
{
    KeyMapping m = defaultKeyBindings();
    EXPECT_EQ(mouseBoundAction(m, MouseCode::wheelUp), AppAction::pageUp);
    EXPECT_EQ(mouseBoundAction(m, MouseCode::wheelDown), AppAction::pageDown);
    EXPECT_EQ(mouseBoundAction(m, MouseCode::secondaryButton), std::nullopt); // unbound
    m[AppAction::up] = {MouseCode::middleButton, "Clic Molette"};
    m[AppAction::select] = {MouseCode::backButton, "Souris (Retour)"};
    m[AppAction::back] = {MouseCode::backButton, "Souris (Retour)"};
    EXPECT_EQ(mouseBoundAction(m, MouseCode::middleButton), std::nullopt);
    // The first action bound to the code is select: the mouse does nothing, back is not tried.
    EXPECT_EQ(mouseBoundAction(m, MouseCode::backButton), std::nullopt);

    const struct {
        Qt::MouseButtons buttons;
        int code;
    } presses[] = {
        {Qt::RightButton, -2}, {Qt::MiddleButton, -3}, {Qt::BackButton, -6}, {Qt::ForwardButton, -7},
        {Qt::LeftButton, 0},   {Qt::RightButton | Qt::LeftButton, 0},
    };
    for (const auto &p : presses)
        EXPECT_EQ(mouseCodeForButtons(p.buttons), p.code) << int(p.buttons);
    EXPECT_EQ(mouseCodeForWheel({0, 120}), -4);  // away from the user: up
    EXPECT_EQ(mouseCodeForWheel({0, -120}), -5);
    EXPECT_EQ(mouseCodeForWheel({0, 0}, {0, -3}), -5); // a touchpad reports pixels
    EXPECT_EQ(mouseCodeForWheel({40, 0}), 0);        // sideways only
}

} // namespace
