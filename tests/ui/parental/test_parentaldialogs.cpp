// The PIN dialog in a window, driven by keys and clicks.
#include "core/settings/settingskeys.h"
#include "core/parental/parentalnotifier.h"

#include "parentaldialogtest.h"
#include "support/waitfor.h"

using namespace kelm;
using namespace kelm::parentaltest;
using namespace kelm::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The three openings share one scene and its counters, so their order matters: unlocking leaves
// unlocked at 1 and refused at 0, back makes refused 1, and cancel makes it 2 while unlocked must
// still be 1.
TEST_F(ParentalDialogTest, AWrongPinStaysWithItsMessageTheRightOneUnlocksBackAndCancelRefuse)
{
    ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.Core
import Kelm.Ui
FocusScope {
    id: scene
    width: 800; height: 600
    focus: true
    RemoteKeys.enabled: true
    property int unlocked: 0
    property int refused: 0
    PinEntryDialog { id: dialog; onUnlocked: scene.unlocked++; onRefused: scene.refused++ }
    function ask() { dialog.open() }
})qml")) << h.error().toStdString();

    QMetaObject::invokeMethod(h.root(), "ask");
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    auto *field = h.find(u"pinField"_s);
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); })) << "the field takes the keys at once";
    EXPECT_TRUE(field->property("placeholderText").toString().isEmpty()) << "no hint";

    typeDigits(h, wrongPin());
    // displayText is what the field draws, one dot for each digit, while the text property read
    // below holds the digits themselves.
    EXPECT_EQ(field->property("displayText").toString(), u"••••"_s);
    h.key(Qt::Key_Return);
    // Compared off the UI thread: the answer comes a moment later.
    ASSERT_TRUE(waitFor([&] { return h.find(u"pinError"_s)->isVisible(); }));
    EXPECT_TRUE(dialogOpen());
    EXPECT_TRUE(field->property("text").toString().isEmpty()) << "the field is emptied";
    EXPECT_TRUE(field->hasActiveFocus());
    shoot(u"pin_entry_wrong.png"_s);

    // The message stays while the next attempt is typed; letters never enter.
    h.key(Qt::Key_A);
    // Six keys arrive in all, the letter and five digits. With a PIN of 1234 they would be A, 1,
    // 2, 3, 4, 9 and the text must read 1234: the letter is dropped and the 9 finds the field
    // full.
    typeDigits(h, defaultParentalPin() + u"9"_s);
    EXPECT_EQ(field->property("text").toString(), defaultParentalPin()) << "at most four digits";
    EXPECT_TRUE(h.find(u"pinError"_s)->isVisible());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    EXPECT_EQ(count("unlocked"), 1);
    EXPECT_EQ(count("refused"), 0);

    // A new opening starts without the message; back refuses.
    QMetaObject::invokeMethod(h.root(), "ask");
    // Being visible is not enough here: keys go to the item with active focus, so an Escape sent
    // before the field has it could miss the dialog.
    ASSERT_TRUE(waitFor([&] { return dialogOpen() && field->hasActiveFocus(); }));
    EXPECT_FALSE(h.find(u"pinError"_s)->isVisible());
    h.key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    EXPECT_EQ(count("refused"), 1);

    // "ANNULER" refuses too, reached by the keyboard alone.
    QMetaObject::invokeMethod(h.root(), "ask");
    ASSERT_TRUE(waitFor([&] { return dialogOpen() && field->hasActiveFocus(); }));
    h.key(Qt::Key_Down);
    auto *cancel = h.find(u"pinCancel"_s);
    auto *unlock = h.find(u"pinUnlock"_s);
    ASSERT_TRUE(waitFor([&] { return cancel->hasActiveFocus() || unlock->hasActiveFocus(); }));
    // Down may land on either button. From unlock, one step to the left must reach cancel, so the
    // test accepts both landings.
    if (unlock->hasActiveFocus())
        h.key(Qt::Key_Left);
    ASSERT_TRUE(cancel->hasActiveFocus());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    EXPECT_EQ(count("refused"), 2);
    EXPECT_EQ(count("unlocked"), 1);
}
