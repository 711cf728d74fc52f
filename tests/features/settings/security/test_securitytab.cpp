// The security tab's rule that switching the lock off, unlocking a group and changing the PIN
// ask for the PIN while the lock is on.
#include "core/settings/settingskeys.h"
#include "core/parental/parentalnotifier.h"
#include "core/parental/parentalpin.h"
#include "features/settings/security/securitytabcontroller.h"

#include "core/parental/parentaltestsupport.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace kelm;
using namespace kelm::parentaltest;
using namespace kelm::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
namespace K = kelm::SettingsKeys;

// The security tab over a real lock and catalogue groups.
class SecurityTabTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        SettingsStoreTest::SetUp();
        tab = std::make_unique<SecurityTabController>(container.get(), nullptr);
        lock = &container->get(parentalProvider);
    }
    void TearDown() override
    {
        tab.reset();
        SettingsStoreTest::TearDown();
    }
    void settle()
    {
        store->waitForWrites();
        spinFor(20ms);
    }
    std::unique_ptr<SecurityTabController> tab;
    ParentalNotifier *lock = nullptr;
};

TEST_F(SecurityTabTest, WhileTheLockIsOffNothingAsksForThePin)
{
    QSignalSpy asked(tab.get(), &SecurityTabController::pinRequired);
    QSignalSpy changeDialog(tab.get(), &SecurityTabController::changePinDialogRequested);
    tab->requestToggleGroup(u"Adultes"_s);
    ASSERT_TRUE(waitFor([&] { return tab->lockedGroups() == QStringList{u"Adultes"_s}; }));
    tab->requestToggleGroup(u"Adultes"_s);
    ASSERT_TRUE(waitFor([&] { return tab->lockedGroups().isEmpty(); }));
    tab->requestChangePin();
    EXPECT_EQ(changeDialog.count(), 1);
    tab->requestActive(true);
    ASSERT_TRUE(waitFor([&] { return tab->active(); }));
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(SecurityTabTest, WhileTheLockIsOnSwitchingOffUnlockingAndChangingThePinAskForItFirst)
{
    ASSERT_TRUE(runTask(lock->toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock->setParentalActive(true)).ok());
    QSignalSpy asked(tab.get(), &SecurityTabController::pinRequired);
    QSignalSpy changeDialog(tab.get(), &SecurityTabController::changePinDialogRequested);

    // Locking one more group needs no PIN.
    tab->requestToggleGroup(u"Sport"_s);
    ASSERT_TRUE(waitFor([&] { return tab->lockedGroups().contains(u"Sport"_s); }));
    EXPECT_EQ(asked.count(), 0);

    // Each of the three asks; a refused PIN changes nothing.
    tab->requestActive(false);
    tab->pinRefused();
    tab->requestToggleGroup(u"Adultes"_s);
    tab->pinRefused();
    tab->requestChangePin();
    tab->pinRefused();
    EXPECT_FALSE(tab->confirmNewPin(u"1111"_s)) << "no new PIN before the current one";
    settle();
    EXPECT_EQ(asked.count(), 3);
    EXPECT_EQ(changeDialog.count(), 0);
    EXPECT_TRUE(tab->active());
    EXPECT_EQ(tab->lockedGroups(), (QStringList{u"Adultes"_s, u"Sport"_s}));

    // Once entered, the asked-for action runs, and the rest of the visit asks no more.
    tab->requestToggleGroup(u"Adultes"_s);
    tab->pinEntered();
    ASSERT_TRUE(waitFor([&] { return tab->lockedGroups() == QStringList{u"Sport"_s}; }));
    tab->requestChangePin();
    EXPECT_EQ(changeDialog.count(), 1);
    EXPECT_FALSE(tab->confirmNewPin(u"123"_s)) << "three digits change nothing";
    EXPECT_TRUE(tab->confirmNewPin(u"1357"_s));
    ASSERT_TRUE(waitFor([&] { return checkEnteredPin(u"1357"_s, lock->value().pin); }));
    tab->requestActive(false);
    ASSERT_TRUE(waitFor([&] { return !tab->active(); }));
    EXPECT_EQ(asked.count(), 4);

    // A new visit of the tab asks again.
    ASSERT_TRUE(runTask(lock->setParentalActive(true)).ok());
    SecurityTabController next(container.get(), nullptr);
    QSignalSpy askedAgain(&next, &SecurityTabController::pinRequired);
    next.requestActive(false);
    EXPECT_EQ(askedAgain.count(), 1);
}
