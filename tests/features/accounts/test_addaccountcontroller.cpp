/*
 * Drives AddAccountController against the fixture's real profile store, with a fake in place of
 * the file choosers. Tests fill the fields through setters, then submit, cancel, pick or go back,
 * and read the outcome from the controller's properties, its closeRequested signal, the box and
 * the profile list. Submitting answers and closes at once, while the write and the pickers'
 * answers arrive later, so those results are polled with waitFor. The fake is shared between
 * fixture and controller, so a held pick can still finish after the controller is gone.
 */
#include "features/accounts/addaccountcontroller.h"
#include "core/input/appaction.h"
#include "core/profiles/profilesnotifier.h"

#include "core/box/boxtesthelpers.h"
#include "core/profiles/profilestorefixture.h"
#include "support/fakenavigator.h"
#include "support/waitfor.h"

#include <QCoroFuture>
#include <QPromise>
#include <QSignalSpy>
#include <QTimer>

using namespace kelm;
using namespace kelm::test;

namespace {

// Answers the pickers for the user: a path, a cancel, or later when the test says so.
class FakeFileDialogs final : public FileDialogs {
public:
    // The filters and the call count are recorded before the answer is awaited, so a test can see
    // that a pick has started even while its answer is held back.
    QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) override
    {
        filters = nameFilters;
        ++fileCalls;
        QCoro::Task<std::optional<QString>> answering = answer();
        co_return co_await std::move(answering);
    }
    QCoro::Task<std::optional<QString>> pickFolder() override
    {
        ++folderCalls;
        QCoro::Task<std::optional<QString>> answering = answer();
        co_return co_await std::move(answering);
    }
    // Reaching this fails the test without stopping it; the empty result then reads as a cancel.
    QCoro::Task<std::optional<QString>> saveFile(QString, QString, QStringList) override
    {
        ADD_FAILURE() << "the add-account dialog saves no file";
        co_return std::nullopt;
    }
    // Common to both pickers. The value of next is read after the wait, so a held pick returns
    // what next holds at release, not what it held at the call.
    QCoro::Task<std::optional<QString>> answer()
    {
        if (held) {
            QFuture<void> released = pending.future();
            co_await released;
        }
        // Counted just before the value goes back to the caller. While a pick is held, fileCalls
        // or folderCalls is already up and this is not.
        ++answered;
        co_return next;
    }

    // Empty stands for a cancelled chooser.
    std::optional<QString> next;
    QStringList filters;
    int fileCalls = 0;
    int folderCalls = 0;
    int answered = 0;
    bool held = false;
    // Released by start() then finish(). It is finished once per fake; a held pick made after that
    // would go straight through.
    QPromise<void> pending;
};

using Mode = AddAccountController::Mode;

// Gives each test a new controller on the fixture's container, in its initial mode, which takes
// server fields.
struct AddAccount : ProfileStoreFixture {
    void SetUp() override
    {
        ProfileStoreFixture::SetUp();
        controller = std::make_unique<AddAccountController>(container.get());
        dialogs = std::make_shared<FakeFileDialogs>();
        controller->setFileDialogs(dialogs);
    }
    void TearDown() override
    {
        // The controller works on a raw pointer to the container, so it must go before the base
        // fixture tears its parts down.
        controller.reset();
        ProfileStoreFixture::TearDown();
    }
    std::unique_ptr<AddAccountController> controller;
    std::shared_ptr<FakeFileDialogs> dialogs;
};

// Runs the dialog once per row and checks both what submitting accepts and which fields reach the
// stored profile. Fields that belong to another mode are filled in on purpose: the first row types
// path "p" and guide "g" in Server mode, and neither may be saved.
TEST_F(AddAccount, SubmitRulesPerMode)
{
    struct Fields {
        QString name, server, user, pass, path, epg;
    };
    // An empty m3u or epg means the profile has no value there, which is not the same as an empty
    // string. A guide left blank is expected as no value.
    struct Saved {
        QString name, host, user, pass;
        std::optional<QString> m3u, epg;
    };
    // A row without saved is one that submitting must refuse.
    struct Case {
        const char *what;
        Mode mode;
        Fields fields;
        std::optional<Saved> saved;
    };
    const Case cases[] = {
        {"spaces are a name, the password may be empty", Mode::Server, {"   ", "h.example/", "u", "", "p", "g"},
         Saved{"   ", "h.example/", "u", "", std::nullopt, std::nullopt}},
        {"values kept as typed", Mode::Server, {" N ", " http://h ", " u ", " p ", "", ""},
         Saved{" N ", " http://h ", " u ", " p ", std::nullopt, std::nullopt}},
        {"empty name", Mode::Server, {"", "h", "u", "p", "", ""}, std::nullopt},
        {"empty server", Mode::Server, {"N", "", "u", "p", "", ""}, std::nullopt},
        {"empty user", Mode::Server, {"N", "h", "", "p", "", ""}, std::nullopt},
        {"m3u without guide", Mode::M3uList, {"N", "h", "u", "p", "list.m3u", ""},
         Saved{"N", "", "", "", "list.m3u", std::nullopt}},
        {"m3u with guide", Mode::M3uList, {"N", "", "", "", "http://x/l.m3u", "http://x/g.xml"},
         Saved{"N", "", "", "", "http://x/l.m3u", "http://x/g.xml"}},
        {"m3u empty path", Mode::M3uList, {"N", "", "", "", "", "g"}, std::nullopt},
        {"m3u empty name", Mode::M3uList, {"", "", "", "", "l.m3u", ""}, std::nullopt},
        {"local keeps the hidden guide", Mode::LocalFolder, {"N", "", "", "", "/media/films", "http://g"},
         Saved{"N", "", "", "", "/media/films", "http://g"}},
        {"local spaces-only path passes", Mode::LocalFolder, {"N", "", "", "", " ", ""},
         Saved{"N", "", "", "", " ", std::nullopt}},
        {"local empty path", Mode::LocalFolder, {"N", "", "", "", "", ""}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has to start with no accounts: the wait below looks for exactly one profile, so
        // one left over from an earlier row would make it time out.
        container->refresh(profilesProvider);
        ASSERT_TRUE(runTask(awaited(profilesBox().clear())).ok());
        AddAccountController dialog(container.get());
        QSignalSpy closed(&dialog, &AddAccountController::closeRequested);
        dialog.setName(c.fields.name);
        dialog.setServerUrl(c.fields.server);
        dialog.setUsername(c.fields.user);
        dialog.setPassword(c.fields.pass);
        dialog.setPath(c.fields.path);
        dialog.setEpgUrl(c.fields.epg);
        // The mode is set after the fields, so the row also shows that the mode at submit time
        // decides what counts, and that changing it loses nothing typed.
        dialog.setMode(c.mode);

        // The answer and the close signal are checked with no wait in between: both are due during
        // the call, before the write has finished.
        EXPECT_EQ(dialog.submitAddAccount(), c.saved.has_value());
        EXPECT_EQ(closed.count(), c.saved ? 1 : 0);
        if (!c.saved) {
            // A save shows in the box's index at once, before its write lands.
            EXPECT_EQ(profilesBox().length().value(), 0);
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 1; }));
        const Profile &p = *profiles().value()[0];
        EXPECT_EQ(p.name, c.saved->name);
        EXPECT_EQ(p.host, c.saved->host);
        EXPECT_EQ(p.username, c.saved->user);
        EXPECT_EQ(p.password, c.saved->pass);
        EXPECT_EQ(p.m3uUrl, c.saved->m3u);
        EXPECT_EQ(p.epgUrl, c.saved->epg);
        // M3uList and LocalFolder both store their path in m3uUrl and both give false here; only
        // Server accounts give true.
        EXPECT_EQ(p.isXtream(), c.mode == Mode::Server);
    }
}

TEST_F(AddAccount, SwitchingModesKeepsEveryFieldAndTheSharedPath)
{
    controller->setName("Maison");
    controller->setServerUrl("srv");
    controller->setMode(Mode::M3uList);
    EXPECT_EQ(controller->pathLabelKey(), "m3u_path_label");
    dialogs->next = QStringLiteral("/home/me/list.m3u8");
    controller->pickAccountM3uFile();
    ASSERT_TRUE(waitFor([&] { return controller->path() == "/home/me/list.m3u8"; }));
    // The exact filter string is compared, so adding a playlist extension to the dialog means
    // changing this line too.
    EXPECT_EQ(dialogs->filters, QStringList{"M3U (*.m3u *.m3u8 *.txt)"});

    controller->setMode(Mode::LocalFolder);
    EXPECT_EQ(controller->pathLabelKey(), "local_folder_label");
    // One path serves both modes: the playlist chosen in M3uList mode is still there under the
    // folder label.
    EXPECT_EQ(controller->path(), "/home/me/list.m3u8");
    controller->setMode(Mode::Server);
    EXPECT_EQ(controller->serverUrl(), "srv");
    EXPECT_EQ(controller->name(), "Maison");
}

TEST_F(AddAccount, CancelledPickersKeepThePath)
{
    controller->setMode(Mode::LocalFolder);
    controller->setPath("/typed/by/hand");
    dialogs->next.reset();
    controller->pickAccountFolder();
    controller->pickAccountM3uFile();
    // A cancel leaves the path as it was, so there is no change to wait for; the fake's own
    // counter shows that both picks have ended.
    ASSERT_TRUE(waitFor([&] { return dialogs->answered == 2; }));
    EXPECT_EQ(dialogs->folderCalls, 1);
    EXPECT_EQ(dialogs->fileCalls, 1);
    EXPECT_EQ(controller->path(), "/typed/by/hand");

    // A real choice then goes through, which shows that the path stayed put because of the cancels
    // and not because picking had no effect.
    dialogs->next = QStringLiteral("/media/séries");
    controller->pickAccountFolder();
    ASSERT_TRUE(waitFor([&] { return controller->path() == "/media/séries"; }));
}

TEST_F(AddAccount, AChoiceThatArrivesLaterFillsThePath)
{
    // Real choosers answer from the event loop, long after the call.
    dialogs->held = true;
    dialogs->next = QStringLiteral("/home/me/Vidéos/Séries");
    controller->setMode(Mode::LocalFolder);
    controller->pickAccountFolder();
    ASSERT_TRUE(waitFor([&] { return dialogs->folderCalls == 1; }));
    EXPECT_EQ(controller->path(), "") << "nothing chosen yet";
    // The timer fires from the event loop while waitFor is polling below, so the answer arrives
    // well after pickAccountFolder() has returned.
    QTimer::singleShot(10, [this] {
        dialogs->pending.start();
        dialogs->pending.finish();
    });
    ASSERT_TRUE(waitFor([&] { return !controller->path().isEmpty(); }));
    EXPECT_EQ(controller->path(), "/home/me/Vidéos/Séries");
}

TEST_F(AddAccount, APickerAnsweringAfterTheDialogClosedChangesNothing)
{
    dialogs->held = true;
    dialogs->next = QStringLiteral("/late");
    controller->pickAccountFolder();
    // The fixture still holds the fake, so the promise outlives the controller. The second reset
    // in TearDown finds an empty pointer and does nothing.
    controller.reset();
    dialogs->pending.start();
    dialogs->pending.finish();
    // The abandoned pick finishes on live memory and changes nothing.
    ASSERT_TRUE(waitFor([&] { return dialogs->answered == 1; }));
    EXPECT_EQ(dialogs->folderCalls, 1);
}

TEST_F(AddAccount, CancelCreatesNothing)
{
    QSignalSpy closed(controller.get(), &AddAccountController::closeRequested);
    // These fields would pass a submit, since the password may be empty, so an empty store here is
    // the work of cancel() and not of a refused form.
    controller->setName("N");
    controller->setServerUrl("h");
    controller->setUsername("u");
    controller->cancel();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(profiles().value().empty());
    EXPECT_EQ(profilesBox().length().value(), 0);
}

TEST_F(AddAccount, ThePasswordNeverReachesTheLog)
{
    LogCapture log;
    controller->setName("N");
    controller->setServerUrl("h");
    controller->setUsername("u");
    controller->setPassword("s3cr3t-Pa55");
    ASSERT_TRUE(controller->submitAddAccount());
    ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 1; }));
    // Finding the save message first proves that the capture works; without it, the check for the
    // missing password would also pass on an empty log.
    EXPECT_TRUE(log.contains("Nouveau compte")) << "the save itself is logged";
    EXPECT_FALSE(log.contains("s3cr3t-Pa55"));
}

// A box that is not open (another copy of the app holds it, or it failed at start-up): the
// dialog closes as the screen expects, and the failed write says so in the red bar.
TEST_F(AddAccount, ASaveIntoABoxThatIsNotOpenShowsItsError)
{
    InstalledNavigator navigator;
    ASSERT_TRUE(profilesBox().close().ok());
    QSignalSpy closed(controller.get(), &AddAccountController::closeRequested);
    controller->setName("N");
    controller->setMode(Mode::M3uList);
    controller->setPath("list.m3u");
    // Still true: submitting judges only the fields, and the closed box is noticed later, when the
    // write fails.
    EXPECT_TRUE(controller->submitAddAccount());
    EXPECT_EQ(closed.count(), 1);
    ASSERT_TRUE(waitFor([&] { return !navigator->messages.isEmpty(); }));
    EXPECT_TRUE(navigator->messages.first().startsWith("Error: Exception: ")) << navigator->messages.first().toStdString();
    EXPECT_EQ(navigator->kinds.front(), MessageKind::Error);
    EXPECT_TRUE(profiles().value().empty());
}

TEST_F(AddAccount, BackClosesWithoutSaving)
{
    QSignalSpy closed(controller.get(), &AddAccountController::closeRequested);
    controller->setName("N");
    // False means the action was not handled here, and it must not close the dialog either.
    EXPECT_FALSE(controller->handleAction(int(AppAction::menu)));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(controller->handleAction(int(AppAction::back)));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(profiles().value().empty());
}

} // namespace
