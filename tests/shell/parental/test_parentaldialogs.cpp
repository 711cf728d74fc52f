// The PIN dialog and the security tab in a window, driven by keys and clicks.
#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/settings/settingskeys.h"
#include "core/parental/parentalnotifier.h"
#include "core/parental/parentalpin.h"

#include "parentaltestsupport.h"
#include "qmlharness.h"
#include "support/waitfor.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>

using namespace kelm;
using namespace kelm::parentaltest;
using namespace kelm::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Each digit becomes its key by offset: '7' gives Qt::Key_0 + 7, which is Qt::Key_7. Only '0' to
// '9' may be passed, as other characters would land on unrelated keys.
void typeDigits(QmlHarness &h, const QString &digits)
{
    for (QChar c : digits)
        h.key(Qt::Key_0 + (c.unicode() - '0'));
}

// Chosen against the default PIN, so it stays wrong if the default changes: a default of 0000
// gives 1111, and any other default gives 0000.
QString wrongPin()
{
    return defaultParentalPin() == u"0000"_s ? u"1111"_s : u"0000"_s;
}

// Adds a QML window to the settings store fixture. The helpers look items up by object name at
// each call, so they can be used before a scene is loaded and after it changes.
class ParentalDialogTest : public SettingsStoreTest {
protected:
    QmlHarness h;
    QObject *dialog() { return h.find<QObject>(u"pinEntryDialog"_s); }
    // A dialog that is not found counts as closed, which lets waitFor poll this without a null
    // check.
    bool dialogOpen() { return dialog() && dialog()->property("visible").toBool(); }
    // A property that does not exist also reads as 0, so a count of 0 means something only if the
    // name matches one in the scene.
    int count(const char *name) { return h.root()->property(name).toInt(); }
    // Empty when nothing has the focus, and also when the focused item has no object name.
    QString focused() const
    {
        QQuickItem *f = h.window()->activeFocusItem();
        return f ? f->objectName() : QString();
    }
    // A picture to <build>/screenshots/ for a look.
    void shoot(const QString &name)
    {
        h.settle(300);
        const QImage shot = h.window()->grabWindow();
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_FALSE(shot.isNull());
        const QString dir = QStringLiteral(KELM_BUILD_DIR) + u"/screenshots"_s;
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(dir + u"/"_s + name));
    }
};

} // namespace

TEST_F(ParentalDialogTest, AWrongPinStaysWithItsMessageTheRightOneUnlocksBackAndCancelRefuse)
{
    // The scene turns the dialog's two signals into counters on the root, so a test can tell how
    // often each was sent and not just that the dialog closed.
    ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.Core
import Kelm.Shell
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
    // Keys go to whatever has the focus, so typing before the field has it would lose digits.
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); })) << "the field takes the keys at once";
    EXPECT_TRUE(field->property("placeholderText").toString().isEmpty()) << "no hint";

    typeDigits(h, wrongPin());
    EXPECT_EQ(field->property("displayText").toString(), u"••••"_s);
    h.key(Qt::Key_Return);
    // Compared off the UI thread: the answer comes a moment later.
    ASSERT_TRUE(waitFor([&] { return h.find(u"pinError"_s)->isVisible(); }));
    EXPECT_TRUE(dialogOpen());
    // The field must be empty again, or the next attempt would be added to the four digits already
    // there.
    EXPECT_TRUE(field->property("text").toString().isEmpty()) << "the field is emptied";
    EXPECT_TRUE(field->hasActiveFocus());
    shoot(u"pin_entry_wrong.png"_s);

    // The message stays while the next attempt is typed; letters never enter.
    h.key(Qt::Key_A);
    // Five digits follow the letter. The fifth, 9, is dropped, and had the letter been let in, the
    // text would differ from the default PIN.
    typeDigits(h, defaultParentalPin() + u"9"_s);
    EXPECT_EQ(field->property("text").toString(), defaultParentalPin()) << "at most four digits";
    EXPECT_TRUE(h.find(u"pinError"_s)->isVisible());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    // The wrong attempt counts as neither: one unlocking and no refusal after two tries.
    EXPECT_EQ(count("unlocked"), 1);
    EXPECT_EQ(count("refused"), 0);

    // A new opening starts without the message; back refuses.
    QMetaObject::invokeMethod(h.root(), "ask");
    // The field found at the first opening is used again, as the scene holds one dialog that is
    // reopened. Visibility alone is not enough to wait for, since the Escape below needs the focus
    // inside the dialog.
    ASSERT_TRUE(waitFor([&] { return dialogOpen() && field->hasActiveFocus(); }));
    EXPECT_FALSE(h.find(u"pinError"_s)->isVisible());
    h.key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    EXPECT_EQ(count("refused"), 1);

    // "ANNULER" refuses too, reached by the keyboard alone.
    QMetaObject::invokeMethod(h.root(), "ask");
    ASSERT_TRUE(waitFor([&] { return dialogOpen() && field->hasActiveFocus(); }));
    // Down leaves the field for the row of buttons. Either button may take the focus, so the test
    // accepts both and steps left if it landed on the unlock button.
    h.key(Qt::Key_Down);
    auto *cancel = h.find(u"pinCancel"_s);
    auto *unlock = h.find(u"pinUnlock"_s);
    ASSERT_TRUE(waitFor([&] { return cancel->hasActiveFocus() || unlock->hasActiveFocus(); }));
    if (unlock->hasActiveFocus())
        h.key(Qt::Key_Left);
    ASSERT_TRUE(cancel->hasActiveFocus());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    // The second refusal comes on top of the one from Escape, while the single unlocking from the
    // first opening stands.
    EXPECT_EQ(count("refused"), 2);
    EXPECT_EQ(count("unlocked"), 1);
}

TEST_F(ParentalDialogTest, TheSecurityTabListsTheGroupsAndAsksThePinBeforeSwitchingOff)
{
    ParentalNotifier &lock = container->get(parentalProvider);
    // The group is locked and the lock switched on before the tab is loaded, so the tab has to
    // show state that was already there.
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());

    ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.Core
import Kelm.Shell
FocusScope {
    width: 800; height: 600
    focus: true
    RemoteKeys.enabled: true
    SecuritySettingsTab { anchors.fill: parent; focus: true }
})qml")) << h.error().toStdString();

    // No catalogue yet: the box says so.
    EXPECT_TRUE(h.find(u"noGroups"_s)->isVisible());
    EXPECT_EQ(h.find(u"pinSubtitle"_s)->property("text").toString(), u"PIN: ••••"_s);

    // The tab gets its groups from the items of the catalogue, so one live item per group is
    // enough to make three boxes.
    ContentList items;
    for (const char *group : {"Sport", "Adultes", "News"})
        items.push_back(makeContentItem(QString::fromUtf8(group) + u"1"_s, u"x"_s, QString::fromUtf8(group),
                                        u"http://s.test/x"_s, std::nullopt, std::nullopt,
                                        ExtraMap{{u"type"_s, BoxValue(u"live"_s)}}));
    container->get(contentListProvider).publish(ContentListState::data(std::move(items)));
    // The boxes are made from the published list, so the wait is for the item to exist; looking at
    // a property before that would use a null pointer.
    ASSERT_TRUE(waitFor([&] { return h.find(u"group_Adultes"_s) != nullptr; }));
    EXPECT_FALSE(h.find(u"noGroups"_s)->isVisible());
    EXPECT_TRUE(h.find(u"group_Adultes"_s)->property("checked").toBool());
    EXPECT_FALSE(h.find(u"group_Sport"_s)->property("checked").toBool());

    shoot(u"security_tab.png"_s);

    // The keyboard reaches the switch, the PIN row and the groups, and ticks a box.
    auto *toggle = h.find(u"parentalSwitch"_s);
    // Forcing the focus onto the switch gives the key walk a known starting point, whatever had
    // the focus after loading.
    toggle->forceActiveFocus();
    h.key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"changePinRow"_s);
    h.key(Qt::Key_Down);
    // Adultes comes first although Sport was published before it, so the boxes do not follow the
    // order of the catalogue.
    EXPECT_EQ(focused(), u"group_Adultes"_s);
    h.key(Qt::Key_Down); // from group to group
    ASSERT_TRUE(focused().startsWith(u"group_"_s)) << focused().toStdString();
    // Cuts off the six characters of "group_", so "group_News" gives "News".
    const QString first = focused().mid(6);
    EXPECT_NE(first, u"Adultes"_s);
    h.key(Qt::Key_Return);
    // Waits for the membership to flip from its starting state. Adultes began locked, so it would
    // have to leave the list; another group began unlocked, so it has to join it.
    ASSERT_TRUE(waitFor([&] { return lock.lockedGroups().contains(first) != (first == u"Adultes"_s); }))
        << first.toStdString();
    if (first != u"Adultes"_s)
        ASSERT_TRUE(runTask(lock.toggleLockedGroup(first)).ok()); // back as it was

    // Switching off asks first; refusing puts the switch back on.
    ASSERT_TRUE(toggle->property("checked").toBool());
    // The click must open the dialog and leave the lock on. The switch and the notifier are then
    // checked separately, because the switch could show off while the lock still holds.
    h.click(toggle);
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    h.key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !dialogOpen(); }));
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_TRUE(lock.active());

    // With the right PIN it goes off, and the locks stay ticked.
    h.click(toggle);
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    typeDigits(h, defaultParentalPin());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !lock.active(); }));
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_TRUE(h.find(u"group_Adultes"_s)->property("checked").toBool());

    // A new PIN: three digits keep the dialog open, four store it and close it.
    h.click(h.find(u"changePinRow"_s));
    QObject *changeDialog = h.find<QObject>(u"changePinDialog"_s);
    ASSERT_TRUE(waitFor([&] { return changeDialog->property("visible").toBool(); }));
    auto *newPin = h.find(u"newPinField"_s);
    EXPECT_FALSE(newPin->hasActiveFocus()) << "not focused at opening";
    // The field does not take the focus by itself, so it is clicked before typing. It is clicked
    // again after the refused OK, since the button may have taken the focus.
    h.click(newPin);
    typeDigits(h, u"135"_s);
    EXPECT_EQ(h.find(u"newPinCounter"_s)->property("text").toString(), u"3/4"_s);
    h.click(h.find(u"newPinOk"_s));
    EXPECT_TRUE(changeDialog->property("visible").toBool());
    h.click(newPin);
    // The three digits are still in the field: 135 and 79 would make 13579, and the limit of four
    // leaves 1357.
    typeDigits(h, u"79"_s);
    EXPECT_EQ(newPin->property("text").toString(), u"1357"_s);
    shoot(u"change_pin.png"_s);
    h.click(h.find(u"newPinOk"_s));
    ASSERT_TRUE(waitFor([&] { return !changeDialog->property("visible").toBool(); }));
    // Closing the dialog and storing the PIN need not happen together, hence a second wait. The
    // stored value is tested through checkEnteredPin, not compared as text.
    ASSERT_TRUE(waitFor([&] { return checkEnteredPin(u"1357"_s, lock.value().pin); }));

    // Ticking a box locks the group.
    h.click(h.find(u"group_Sport"_s));
    // The whole list is compared, order included: Adultes kept its lock while the lock was off,
    // the group ticked earlier was put back, and Sport joins at the end.
    ASSERT_TRUE(waitFor([&] { return lock.lockedGroups() == QStringList{u"Adultes"_s, u"Sport"_s}; }));
    EXPECT_TRUE(h.find(u"group_Sport"_s)->property("checked").toBool());
}
