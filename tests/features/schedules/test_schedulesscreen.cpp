// The schedules screen as a user drives it, by keys, over records stored in schedulesBox.
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/records/scheduledrecording.h"
#include "core/state/statecontainer.h"
#include "recording/schedules/schedulesnotifier.h"

#include "support/fakenavigator.h"
#include "support/qmlharness.h"
#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

// Runs the real screen in a window over a box store in a temporary folder, and works it with key
// presses only once it is loaded. A test adds its records, calls load(), then follows the focus
// from item to item and compares the visible rows with what the box still holds. Messages and
// routes end up in the installed navigator, where the tests read them. The order of the members
// matters: they are destroyed from the last to the first, so the QML goes before the container and
// the store it reads, and the folder goes last.
struct SchedulesScreenTest : ::testing::Test {
    TempDataFolder folder;
    BoxStore store;
    std::unique_ptr<StateContainer> container;
    InstalledNavigator nav;
    QmlHarness h;
    // The screen's holder runs on the real clock: the records lie around now.
    const QDateTime now = QDateTime::currentDateTime();

    void SetUp() override
    {
        store.initialise(folder.dataFolder());
        // The adapters come before the boxes are opened, since the schedules box holds record
        // objects and the store needs an adapter to read or write them.
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        ASSERT_TRUE(store.open(BoxNames::settings).ok());
        ASSERT_TRUE(store.open(BoxNames::schedules).ok());
        container = std::make_unique<StateContainer>();
        container->setBoxStore(&store);
    }
    // The name serves as id and channel name alike, so a row on the screen can be matched to its
    // record. The write is not waited for here; load() and stored() do that.
    void add(const QString &name, const QDateTime &start, const QDateTime &end, bool completed = false,
             bool active = false)
    {
        auto r = std::make_shared<ScheduledRecording>();
        r->id = name;
        r->channelName = name;
        r->channelUrl = QStringLiteral("http://127.0.0.1:9/live/") + name;
        r->start = BoxDateTime{start.toMSecsSinceEpoch(), false};
        r->end = BoxDateTime{end.toMSecsSinceEpoch(), false};
        r->isCompleted = completed;
        r->isActive = active;
        store.box(BoxNames::schedules).value()->add(BoxValue(r));
    }
    // Counts the records in the box, including those the list leaves out. Pending writes are
    // finished first. A length that cannot be read gives -1, which no expected count matches.
    int stored()
    {
        store.waitForWrites();
        return store.box(BoxNames::schedules).value()->length().valueOr(-1);
    }
    void load()
    {
        store.waitForWrites();
        h.window()->resize(1280, 720);
        ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.Schedules
SchedulesScreen { objectName: "screen"; width: 1280; height: 720 }
)qml")) << h.error().toStdString();
        // Without the focus on the screen the key presses of the tests would reach nothing.
        h.root()->forceActiveFocus();
    }
    QQuickItem *card(int row) const { return h.find(QStringLiteral("scheduleCard_%1").arg(row)); }
    // Searches inside one card only. The cards all use the same object names for their parts, so a
    // search from the root could not tell which row it found.
    QQuickItem *in(QQuickItem *parent, const char *name) const
    {
        return qobject_cast<QQuickItem *>(QmlHarness::findObject(parent, QString::fromLatin1(name)));
    }
    int rows() const { return h.find("scheduleList")->property("count").toInt(); }
};

TEST_F(SchedulesScreenTest, AnEmptyListSaysHowToScheduleAndCleaningSaysThereIsNothing)
{
    load();
    EXPECT_TRUE(h.find("emptyState")->isVisible());
    EXPECT_FALSE(h.find("scheduleList")->isVisible());
    // The button is focused directly, as this test is about the answer and not about the way to
    // the button.
    h.find("cleanButton")->forceActiveFocus();
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !nav->messages.isEmpty(); }));
    EXPECT_FALSE(h.find("cleanDialog")->isVisible());
    EXPECT_EQ(nav->messages, QStringList{QStringLiteral("Aucun enregistrement terminé à supprimer.")});
    h.key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !nav->routes.isEmpty(); }));
    EXPECT_EQ(nav->routes, QStringList{QStringLiteral("pop")});
}

// Latest start first, each with the status text and colour its state decides; the delete
// button of the current card takes the keys; the clean dialog asks, counts and purges only
// the completed records.
TEST_F(SchedulesScreenTest, ListsLatestFirstAndDeletesAndPurgesByKeys)
{
    // The records are added out of order on purpose: the one 23 hours ahead comes before the one
    // 24 hours ahead, yet it must be listed second. Sorting has to do that, not the order of
    // storing.
    const QDateTime tomorrow = now.addDays(1);
    add(QStringLiteral("Vingt heures"), tomorrow.addSecs(-3600), tomorrow.addSecs(-1800));
    add(QStringLiteral("Vingt et une heures"), tomorrow, tomorrow.addSecs(1800));
    // Ended an hour ago and neither completed nor active, which makes it a missed one.
    add(QStringLiteral("Manqué"), now.addSecs(-7200), now.addSecs(-3600));
    add(QStringLiteral("Fini 1"), now.addSecs(-10800), now.addSecs(-9000), true);
    add(QStringLiteral("Fini 2"), now.addSecs(-14400), now.addSecs(-12600), true);
    add(QStringLiteral("Fini 3"), now.addSecs(-18000), now.addSecs(-16200), true);
    // Gone for the list: it ended more than a day ago, so nothing here may remove it.
    add(QStringLiteral("Ancien"), now.addDays(-3), now.addDays(-3).addSecs(1800), true);
    load();
    // Seven records were added, and the one that ended almost three days ago is not listed.
    ASSERT_EQ(rows(), 6);
    EXPECT_FALSE(h.find("emptyState")->isVisible());

    const struct {
        const char *name;
        const char *status;
    } expected[] = {
        {"Vingt et une heures", "EN ATTENTE"}, {"Vingt heures", "EN ATTENTE"}, {"Manqué", "MANQUÉ / EXPIRÉ"},
        {"Fini 1", "TERMINÉ"}, {"Fini 2", "TERMINÉ"}, {"Fini 3", "TERMINÉ"},
    };
    for (int row = 0; row < 6; ++row) {
        // Cards are numbered by their place on the screen, so row 0 is the latest start.
        QQuickItem *c = card(row);
        ASSERT_TRUE(c) << row;
        EXPECT_EQ(in(c, "channelName")->property("text").toString(), QString::fromUtf8(expected[row].name));
        EXPECT_EQ(in(c, "statusText")->property("text").toString(), QString::fromUtf8(expected[row].status));
        EXPECT_TRUE(in(c, "dateLine")->property("text").toString().contains(QStringLiteral("  •  ")));
    }
    EXPECT_EQ(in(card(2), "statusText")->property("color").value<QColor>(), QColor(0xFF, 0x98, 0x00)) << "missed is orange";

    // The first card's delete button has the keys; down goes to the next card's.
    ASSERT_TRUE(waitFor([&] { return in(card(0), "deleteButton")->hasActiveFocus(); }));
    h.key(Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return in(card(1), "deleteButton")->hasActiveFocus(); }));
    h.key(Qt::Key_Return);
    // The focus was on row 1, so "Vingt heures" goes and five rows stay.
    ASSERT_TRUE(waitFor([&] { return rows() == 5; }));
    EXPECT_EQ(nav->messages.value(0), QStringLiteral("Programmation supprimée"));
    // Seven minus one. The box still counts the old record that the list does not show.
    EXPECT_EQ(stored(), 6) << "the record left the box";

    // Up twice: the first card, then the top bar's clean button.
    h.key(Qt::Key_Up);
    h.key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return h.find("cleanButton")->hasActiveFocus(); }));
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return h.find("cleanDialog")->isVisible(); }));
    // Three and not four: the old record is completed as well, but the question counts only what
    // the list shows.
    EXPECT_EQ(h.find("cleanQuestion")->property("text").toString(),
              QStringLiteral("Supprimer 3 enregistrements terminés ?"));
    EXPECT_TRUE(h.find("cancelClean")->hasActiveFocus()) << "the harmless answer first";
    h.key(Qt::Key_Down); // nothing behind the dialog takes the keys
    EXPECT_TRUE(h.find("cancelClean")->hasActiveFocus());

    // Back closes the dialog only, and purges nothing.
    h.key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !h.find("cleanDialog")->isVisible(); }));
    EXPECT_TRUE(nav->routes.isEmpty());
    EXPECT_EQ(rows(), 5);

    // Closing the dialog must give the focus back to the button that opened it, or the next Return
    // would do nothing.
    ASSERT_TRUE(waitFor([&] { return h.find("cleanButton")->hasActiveFocus(); }));
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return h.find("cancelClean")->hasActiveFocus(); }));
    h.key(Qt::Key_Right);
    ASSERT_TRUE(h.find("confirmClean")->hasActiveFocus());
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !h.find("cleanDialog")->isVisible(); }));
    // Five rows minus the three completed ones leaves the coming recording and the missed one.
    ASSERT_TRUE(waitFor([&] { return rows() == 2; }));
    // This is the second message after the one for the deletion, so the cancelled dialog said
    // nothing.
    EXPECT_EQ(nav->messages.value(1), QStringLiteral("3 enregistrements supprimés."));
    EXPECT_EQ(in(card(1), "channelName")->property("text").toString(), QStringLiteral("Manqué"))
        << "a missed record stays until deleted";
    // Six minus three: the two rows still shown and the old record outside the list.
    EXPECT_EQ(stored(), 3) << "the old record stays in the box";

    const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
    // The image writer does not create missing folders, so the folder is made first.
    QDir().mkpath(dir);
    EXPECT_TRUE(h.window()->grabWindow().save(dir + QStringLiteral("/schedules_1280x720.png")));
}

} // namespace
