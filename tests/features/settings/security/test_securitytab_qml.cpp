// The security tab in a window, driven by keys and clicks: its groups and the PIN it asks for.
#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/parental/parentalnotifier.h"

#include "support/waitfor.h"
#include "ui/parental/parentaldialogtest.h"

using namespace kelm;
using namespace kelm::parentaltest;
using namespace kelm::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TEST_F(ParentalDialogTest, TheSecurityTabListsTheGroupsAndAsksThePinBeforeSwitchingOff)
{
    ParentalNotifier &lock = container->get(parentalProvider);
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());

    ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.Core
import Kelm.Settings
FocusScope {
    width: 800; height: 600
    focus: true
    RemoteKeys.enabled: true
    SecuritySettingsTab { anchors.fill: parent; focus: true }
})qml")) << h.error().toStdString();

    // No catalogue yet: the box says so.
    EXPECT_TRUE(h.find(u"noGroups"_s)->isVisible());
    EXPECT_EQ(h.find(u"pinSubtitle"_s)->property("text").toString(), u"PIN: ••••"_s);

    ContentList items;
    for (const char *group : {"Sport", "Adultes", "News"})
        items.push_back(makeContentItem(QString::fromUtf8(group) + u"1"_s, u"x"_s, QString::fromUtf8(group),
                                        u"http://s.test/x"_s, std::nullopt, std::nullopt,
                                        ExtraMap{{u"type"_s, BoxValue(u"live"_s)}}));
    container->get(contentListProvider).publish(ContentListState::data(std::move(items)));
    ASSERT_TRUE(waitFor([&] { return h.find(u"group_Adultes"_s) != nullptr; }));
    EXPECT_FALSE(h.find(u"noGroups"_s)->isVisible());
    EXPECT_TRUE(h.find(u"group_Adultes"_s)->property("checked").toBool());
    EXPECT_FALSE(h.find(u"group_Sport"_s)->property("checked").toBool());

    shoot(u"security_tab.png"_s);

    // The keyboard reaches the switch, the PIN row and the groups, and ticks a box.
    auto *toggle = h.find(u"parentalSwitch"_s);
    toggle->forceActiveFocus();
    h.key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"changePinRow"_s);
    h.key(Qt::Key_Down);
    EXPECT_EQ(focused(), u"group_Adultes"_s);
    h.key(Qt::Key_Down); // from group to group
    ASSERT_TRUE(focused().startsWith(u"group_"_s)) << focused().toStdString();
    const QString first = focused().mid(6);
    EXPECT_NE(first, u"Adultes"_s);
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return lock.lockedGroups().contains(first) != (first == u"Adultes"_s); }))
        << first.toStdString();
    if (first != u"Adultes"_s)
        ASSERT_TRUE(runTask(lock.toggleLockedGroup(first)).ok()); // back as it was

    // Switching off asks first; refusing puts the switch back on.
    ASSERT_TRUE(toggle->property("checked").toBool());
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
    h.click(newPin);
    typeDigits(h, u"135"_s);
    EXPECT_EQ(h.find(u"newPinCounter"_s)->property("text").toString(), u"3/4"_s);
    h.click(h.find(u"newPinOk"_s));
    EXPECT_TRUE(changeDialog->property("visible").toBool());
    h.click(newPin);
    typeDigits(h, u"79"_s);
    EXPECT_EQ(newPin->property("text").toString(), u"1357"_s);
    shoot(u"change_pin.png"_s);
    h.click(h.find(u"newPinOk"_s));
    ASSERT_TRUE(waitFor([&] { return !changeDialog->property("visible").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return checkEnteredPin(u"1357"_s, lock.value().pin); }));

    // Ticking a box locks the group.
    h.click(h.find(u"group_Sport"_s));
    ASSERT_TRUE(waitFor([&] { return lock.lockedGroups() == QStringList{u"Adultes"_s, u"Sport"_s}; }));
    EXPECT_TRUE(h.find(u"group_Sport"_s)->property("checked").toBool());
}
