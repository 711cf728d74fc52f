/*
 * Drives ChooseAccountController through the gestures of the account screen: tap, long press,
 * escape, load and delete. A gesture changes the selection, and a tap in single mode or the load
 * button hands the chosen accounts to an activation, replaced here by a fake that records names
 * and succeeds, fails or waits. Outcomes are read from the selection, the card model, the signals,
 * the profile box and the navigator's messages. Unless it is held, the fake finishes within the
 * call, so activation results are checked at once, while deletions are polled with waitFor. Two
 * tests at the end need no fixture: an empty store and the initial shown on a card.
 */
#include "features/accounts/chooseaccountcontroller.h"
#include "core/profiles/profilesnotifier.h"
#include "core/text/languagenotifier.h"

#include "core/input/appaction.h"

#include "core/profiles/profilestorefixture.h"
#include "support/fakenavigator.h"
#include "support/waitfor.h"

#include <QCoroFuture>
#include <QPromise>
#include <QSignalSpy>

using namespace kelm;
using namespace kelm::test;

namespace {

// Records what it was asked to activate; answers at once, or when released.
class FakeActivation final : public ProfileActivation {
public:
    // The names are recorded in the order received, joined by commas, before any wait: one call
    // with A and C adds the single entry "A,C", while two calls add two entries. The result is
    // settled after the wait, from failWith; when that is empty the activation succeeds.
    QCoro::Task<Result<void>> activateSelectedProfiles(std::vector<ProfilePtr> chosen) override
    {
        QStringList names;
        for (const ProfilePtr &p : chosen)
            names << p->name;
        calls << names.join(',');
        if (held) {
            QFuture<void> released = pending.future();
            co_await released;
        }
        ++finished;
        co_return failWith.isEmpty() ? Result<void>() : Result<void>(makeError(failWith));
    }
    // Lets the held activation go on. The promise can be finished once, so a test gets one release
    // per fake.
    void release()
    {
        pending.start();
        pending.finish();
    }

    QStringList calls;
    QString failWith;
    bool held = false;
    // Counts activations that ran to their end, where calls counts those that started.
    int finished = 0;
    QPromise<void> pending;
};

// Starts each test with three playlist accounts, A, B and C, stored in that order before the
// controller is built.
struct ChooseAccount : ProfileStoreFixture {
    void SetUp() override
    {
        ProfileStoreFixture::SetUp();
        for (const char *name : {"A", "B", "C"})
            ASSERT_TRUE(runTask(profiles().addProfile(name, {}, {}, {}, QStringLiteral("list.m3u"), {})).ok());
        controller = std::make_unique<ChooseAccountController>(container.get());
        activation = std::make_shared<FakeActivation>();
        controller->setActivation(activation);
    }
    void TearDown() override
    {
        controller.reset();
        ProfileStoreFixture::TearDown();
    }

    // Turns a name into the id the controller works with, looked up at each call because accounts
    // come and go during a test. With duplicate names the first one wins.
    QString id(const QString &name)
    {
        for (const ProfilePtr &p : profiles().value())
            if (p->name == name)
                return p->id;
        return name; // an id no account has
    }
    // Lists the names in store order, not in the order of selection, so expectations are written
    // alphabetically: "long:C tap:A" reads as A, C. A selected id that no account has would not
    // show up here.
    QStringList selectedNames()
    {
        QStringList out;
        for (const ProfilePtr &p : profiles().value())
            if (controller->isSelected(p->id))
                out << p->name;
        return out;
    }
    // "long:A tap:B load" -> the gestures on the screen.
    void run(const QString &steps)
    {
        // Steps run back to back with no waiting between them. An unknown step fails the test and
        // ends this function only; the calling test goes on with its next line.
        for (const QString &step : steps.split(' ', Qt::SkipEmptyParts)) {
            const QString target = step.section(':', 1);
            if (step.startsWith("long:"))
                controller->startProfileMultiSelect(id(target));
            else if (step.startsWith("tap:"))
                controller->onProfileCardTap(id(target));
            else if (step == "esc")
                controller->leaveMultiSelect();
            else if (step == "load")
                controller->loadSelectedProfiles();
            else
                FAIL() << "unknown step " << step.toStdString();
        }
    }

    std::unique_ptr<ChooseAccountController> controller;
    std::shared_ptr<FakeActivation> activation;
    // As a member it exists before SetUp builds the controller and until after TearDown, so error
    // messages have somewhere to go for the whole test.
    InstalledNavigator navigator;
};

TEST_F(ChooseAccount, SelectionRules)
{
    // Here activations holds one entry per call, so {"A,C"} is a single activation of two
    // accounts.
    struct Case {
        const char *steps;
        QStringList selected;
        bool multiSelect;
        QStringList activations;
    };
    // In "long:A tap:B tap:A tap:B" the selection goes A, then A and B, then B, then nothing, and
    // removing the last account also ends multi-select. A repeated long press on a selected
    // account does not toggle it.
    const Case cases[] = {
        {"tap:B", {"B"}, false, {"B"}},
        {"long:A", {"A"}, true, {}},
        {"long:A long:A", {"A"}, true, {}},
        {"long:A tap:B tap:A", {"B"}, true, {}},
        {"long:A tap:B tap:A tap:B", {}, false, {}},
        // Activation gets the accounts in list order, whatever order they were picked in.
        {"long:C tap:A load", {"A", "C"}, true, {"A,C"}},
        // Back to single mode: a tap chooses exactly that account.
        {"long:A tap:A tap:C", {"C"}, false, {"C"}},
        // Escape leaves multi-select with nothing selected; outside it, Escape keeps the choice.
        {"long:A tap:B esc", {}, false, {}},
        {"tap:A esc", {"A"}, false, {"A"}},
        // Nothing selected: the button does nothing.
        {"load", {}, false, {}},
        // An id that no account has: nothing to activate.
        {"tap:Z", {}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        // A new controller drops the selection and mode of the previous row. The fake is kept, so
        // its record has to be emptied by hand.
        controller = std::make_unique<ChooseAccountController>(container.get());
        controller->setActivation(activation);
        activation->calls.clear();
        run(QString::fromUtf8(c.steps));
        EXPECT_EQ(selectedNames(), c.selected);
        EXPECT_EQ(controller->multiSelect(), c.multiSelect);
        EXPECT_EQ(activation->calls, c.activations);
        // The button follows the selection alone: it is enabled in single mode too, as after
        // "tap:B".
        EXPECT_EQ(controller->loadButtonEnabled(), !controller->selection().isEmpty());
    }
}

// In single mode a tap replaces the selection instead of adding to it. With A still selected after
// the failure, tapping B must record "B", not "A,B".
TEST_F(ChooseAccount, TapOutsideMultiSelectActivatesOnlyTheTappedAccount)
{
    activation->failWith = "hors ligne";
    run("tap:A"); // fails: the selection stays {A}
    EXPECT_EQ(selectedNames(), QStringList{"A"});
    activation->failWith.clear();
    run("tap:B");
    EXPECT_EQ(activation->calls, (QStringList{"A", "B"}));
    EXPECT_EQ(selectedNames(), QStringList{"B"});
}

TEST_F(ChooseAccount, ButtonLabelCountsTheSelectionAndFollowsTheLanguage)
{
    run("long:A tap:B");
    EXPECT_EQ(controller->loadButtonLabel(), "CHARGER LES PROFILS (2)");
    // The spy is attached after the gestures, so the one signal it counts comes from the language
    // change and not from the selection.
    QSignalSpy relabelled(controller.get(), &ChooseAccountController::loadButtonChanged);
    container->get(languageProvider).setLanguage("en");
    EXPECT_EQ(relabelled.count(), 1);
    EXPECT_EQ(controller->loadButtonLabel(), "LOAD PROFILES (2)");
}

TEST_F(ChooseAccount, FailedActivationShowsTheErrorAndKeepsTheScreenAsItWas)
{
    QSignalSpy failed(controller.get(), &ChooseAccountController::activationFailed);
    QSignalSpy succeeded(controller.get(), &ChooseAccountController::activationSucceeded);
    activation->failWith = "serveur injoignable";
    run("long:A tap:C load");
    ASSERT_EQ(failed.count(), 1);
    // The signal and the message bar carry the same text, with "Error: " put before the
    // activation's own message.
    EXPECT_EQ(failed.at(0).at(0).toString(), "Error: serveur injoignable");
    // The app's red message bar says it.
    EXPECT_EQ(navigator->messages, QStringList{"Error: serveur injoignable"});
    EXPECT_EQ(navigator->kinds, std::vector<MessageKind>{MessageKind::Error});
    EXPECT_EQ(succeeded.count(), 0);
    EXPECT_EQ(selectedNames(), (QStringList{"A", "C"}));
    EXPECT_TRUE(controller->multiSelect());
    EXPECT_FALSE(controller->busy());

    // The retry needs no new gestures, because the failure left both accounts selected.
    activation->failWith.clear();
    controller->loadSelectedProfiles();
    EXPECT_EQ(succeeded.count(), 1);
}

TEST_F(ChooseAccount, WithoutAnInstalledActivationChoosingSaysSo)
{
    // A missing activation is reported along the same two paths as a failed one: the signal and
    // the message bar.
    controller->setActivation(nullptr); // the core alone, with no composition around it
    QSignalSpy failed(controller.get(), &ChooseAccountController::activationFailed);
    run("tap:A");
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Error: no activation installed");
    EXPECT_EQ(navigator->messages, QStringList{"Error: no activation installed"});
}

TEST_F(ChooseAccount, BackLeavesMultiSelectOnly)
{
    // Checked first, in single mode. An unhandled back must return false so that whoever sent it
    // can act on it.
    EXPECT_FALSE(controller->handleAction(int(AppAction::back))) << "nothing to leave: back goes on";
    run("long:A tap:B");
    EXPECT_FALSE(controller->handleAction(int(AppAction::info)));
    EXPECT_TRUE(controller->handleAction(int(AppAction::back)));
    EXPECT_FALSE(controller->multiSelect());
    EXPECT_TRUE(controller->selection().isEmpty());
}

// After a deletion the next card slides under the pointer: its delete button must not take the
// second click of the same gesture.
TEST_F(ChooseAccount, ADeleteButtonUnderThePointerStaysInertAfterADeletion)
{
    // Time moves only when the test changes this variable; the clock below reads it by reference.
    qint64 now = 10'000;
    controller->setMonotonicClock([&] { return now; });
    const struct {
        const char *what;
        qint64 after;       // ms since the previous deletion
        bool pointerLeft;   // the pointer left the button since that deletion
        bool deletes;
    } cases[] = {
        {"the second click of a double-click", 120, false, false},
        {"still under the pointer just before the guard ends", 499, false, false},
        {"the pointer left the button and came back", 50, true, true},
        {"half a second later", 500, false, true},
    };
    // The last argument is the deletion count at the moment the pointer last left the button; -1
    // stands for a pointer that has not left it.
    ASSERT_TRUE(controller->deleteProfileByPointer(id("A"), -1)) << "the first deletion always goes";
    ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 2; }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(runTask(profiles().addProfile("X", {}, {}, {}, QStringLiteral("l.m3u"), {})).ok());
        const std::size_t before = profiles().value().size();
        // At the top of each round, now is still the time of the latest deletion that went
        // through, whichever branch the previous round took. In the first row A went at 10000 and
        // X is tried at 10120, so it is refused.
        const qint64 deletedAt = now;
        now = deletedAt + c.after;
        // Equal to the current count, the pointer left after the latest deletion and the guard is
        // lifted at once. One less, it has not left since, and only elapsed time can allow the
        // next deletion.
        const int left = c.pointerLeft ? controller->deletionCount() : controller->deletionCount() - 1;
        EXPECT_EQ(controller->deleteProfileByPointer(id("X"), left), c.deletes);
        if (c.deletes)
            ASSERT_TRUE(waitFor([&] { return profiles().value().size() == before - 1; }));
        else {
            // A refused deletion starts no write at all: the box is as it was.
            EXPECT_EQ(profilesBox().length().value(), int(before));
            // Clean up for the next case, as a later click would.
            now += ChooseAccountController::deletionGuardMs;
            // With -1 the pointer counts as never having left, so this goes through only because
            // the guard time has passed. It also leaves a new deletion time for the next row to
            // measure from.
            ASSERT_TRUE(controller->deleteProfileByPointer(id("X"), -1));
            ASSERT_TRUE(waitFor([&] { return profiles().value().size() == before - 1; }));
        }
    }
}

TEST_F(ChooseAccount, AFailedDeletionShowsInTheRedBar)
{
    ASSERT_TRUE(profilesBox().close().ok()); // the box is gone under the screen
    // B is neither selected nor in multi-select mode, so the deletion is accepted and really
    // reaches the closed box. A refused one would produce no message.
    controller->deleteProfile(id("B"));
    ASSERT_TRUE(waitFor([&] { return !navigator->messages.isEmpty(); }));
    EXPECT_TRUE(navigator->messages.first().startsWith("Error: Exception: ")) << navigator->messages.first().toStdString();
    EXPECT_EQ(navigator->kinds.front(), MessageKind::Error);
}

TEST_F(ChooseAccount, InputIsIgnoredWhileActivationRunsAndALateResultIsDropped)
{
    activation->held = true;
    run("tap:A");
    EXPECT_TRUE(controller->busy());
    // Each of these gestures would change the selection or start an activation if the controller
    // were idle.
    run("tap:B long:C load");
    EXPECT_EQ(activation->calls, QStringList{"A"}) << "no second activation while one runs";
    EXPECT_EQ(selectedNames(), QStringList{"A"});

    // The screen goes before activation answers: the answer is dropped without a crash.
    controller.reset();
    activation->release();
    // The fixture shares ownership of the fake, so the activation can run to its end without the
    // controller; the counter shows that it did.
    ASSERT_TRUE(waitFor([&] { return activation->finished == 1; }));
}

TEST_F(ChooseAccount, DeleteButtonRules)
{
    // Hidden in multi-select mode and on a selected card: the controller refuses those too.
    run("long:A");
    // B is refused because multi-select is on, although it is not selected itself.
    controller->deleteProfile(id("B"));
    controller->deleteProfile(id("A"));
    run("tap:A"); // multi-select off, nothing selected
    activation->failWith = "x";
    run("tap:B"); // B selected after a failed activation
    controller->deleteProfile(id("B"));
    // Refused at once: no write was started (the box's index would show it right away).
    EXPECT_EQ(profilesBox().length().value(), 3);
    EXPECT_EQ(profiles().value().size(), 3u);

    // In single mode a selected B does not stand in the way of deleting C, which is not selected.
    controller->deleteProfile(id("C"));
    ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 2; }));
    EXPECT_EQ(profilesBox().length().value(), 2);
    EXPECT_EQ(controller->cards()->rowCount(), 3) << "two cards and the add card";
}

TEST_F(ChooseAccount, CardsFollowTheStoreAndShowSelection)
{
    QAbstractItemModel *cards = controller->cards();
    ASSERT_EQ(cards->rowCount(), 4);
    // Finds a role number by its name, as a view would. A name the model does not have gives role
    // 0, the display role, and not an error, so a misspelt name shows up only as a wrong value.
    const auto role = [&](int row, const char *name) {
        return cards->data(cards->index(row, 0), cards->roleNames().key(name));
    };
    EXPECT_EQ(role(0, "name").toString(), "A");
    EXPECT_EQ(role(0, "kindLabel").toString(), "M3U / LOCAL");
    EXPECT_TRUE(role(3, "isAddCard").toBool());
    EXPECT_TRUE(role(0, "deletable").toBool());

    run("long:B");
    EXPECT_TRUE(role(1, "selected").toBool());
    EXPECT_FALSE(role(0, "deletable").toBool()) << "no delete button in multi-select mode";

    ASSERT_TRUE(runTask(profiles().addProfile("", "srv.example", "u", "", {}, {})).ok());
    ASSERT_EQ(cards->rowCount(), 5);
    // The add card stays last, so the new account takes row 3 and pushes it to row 4. An empty
    // name gives "?" as the initial.
    EXPECT_EQ(role(3, "initial").toString(), "?");
    EXPECT_TRUE(role(3, "isServer").toBool());
    EXPECT_EQ(role(3, "kindLabel").toString(), "API SERVEUR");
    EXPECT_TRUE(role(1, "selected").toBool()) << "the selection survives a new list";
}

TEST(ChooseAccountEmpty, NoAccountMeansNoCellsAtAll)
{
    // Set up by hand because the fixture would add three accounts. The order matters: locals are
    // destroyed in reverse, so the controller goes before the container and the store it works on,
    // and the directory goes last.
    QTemporaryDir dir;
    BoxStore store;
    store.initialise(dir.path());
    ASSERT_TRUE(store.open(BoxNames::profiles).ok());
    StateContainer container;
    container.setBoxStore(&store);
    ChooseAccountController controller(&container);
    EXPECT_FALSE(controller.hasProfiles());
    EXPECT_EQ(controller.cards()->rowCount(), 0) << "the add card shows only next to an account";
}

TEST(ProfileInitial, FirstWholeCharacterUpperCased)
{
    // The initial is a whole visible character, not one UTF-16 unit: the film emoji takes two
    // units, and "e" with a combining accent is two code points. A leading space is kept as it is,
    // and a letter without case comes back unchanged.
    const std::pair<QString, QString> cases[] = {
        {"", "?"},
        {"salon", "S"},
        {" salon", " "},
        {"éric", "É"},
        {QStringLiteral("e\u0301ric"), QStringLiteral("E\u0301")}, // e + combining acute
        {QStringLiteral("🎬 Films"), QStringLiteral("🎬")},        // outside the basic plane
        {QStringLiteral("قنوات"), QStringLiteral("ق")},
    };
    for (const auto &[name, initial] : cases)
        EXPECT_EQ(profileInitial(name), initial) << name.toStdString();
}

} // namespace
