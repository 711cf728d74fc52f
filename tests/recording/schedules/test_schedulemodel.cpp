/*
 * Checks how the status of a scheduled recording is decided and worded, and how ScheduleModel
 * lists, purges and deletes records. The status cases hand a record and a time straight to free
 * functions. The model case puts records into schedulesBox first, builds the model over the state
 * container and then acts through the model alone. Its actions return their message at once while
 * the rows follow later, so row counts are polled.
 */
#include "core/boxnames.h"
#include "recording/schedules/schedulemodel.h"
#include "recording/schedules/schedulestatus.h"

#include "recordingtestsupport.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

const QDateTime kNow(QDate(2026, 1, 15), QTime(20, 30), Qt::UTC);

// Times and flags are enough here: the status and the date line are worked out without an id or a
// channel name.
ScheduledRecording record(QDateTime start, QDateTime end, bool active = false, bool completed = false)
{
    ScheduledRecording r;
    r.start = BoxDateTime{start.toMSecsSinceEpoch(), false};
    r.end = BoxDateTime{end.toMSecsSinceEpoch(), false};
    r.isActive = active;
    r.isCompleted = completed;
    return r;
}

} // namespace

TEST(ScheduleStatus, DecidedInItsOrderWithItsTexts)
{
    const qint64 now = kNow.toMSecsSinceEpoch();
    // The order of the tests matters where conditions overlap. In the first row the active flag
    // wins although the window closed 30 s ago; without the flag the same window is missed. In the
    // third row the end equals now and the record is still pending, so a window is missed once its
    // end lies before now. In the last row completed wins over the closed window.
    const struct {
        ScheduledRecording r;
        ScheduleStatus status;
        QString text;
    } cases[] = {
        {record(kNow.addSecs(-60), kNow.addSecs(-30), true), ScheduleStatus::recording, "EN COURS"},
        {record(kNow.addSecs(-60), kNow.addSecs(-30)), ScheduleStatus::missed, "Manqué / Expiré"},
        {record(kNow.addSecs(-60), kNow), ScheduleStatus::pending, "En attente"},
        {record(kNow.addSecs(60), kNow.addSecs(120)), ScheduleStatus::pending, "En attente"},
        {record(kNow.addSecs(-60), kNow.addSecs(-30), false, true), ScheduleStatus::completed, "Terminé"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(scheduleStatus(c.r, now), c.status) << c.text.toStdString();
        EXPECT_EQ(scheduleStatusText(c.status), c.text);
    }
    // 5400 s are an hour and a half, which takes 20:30 to 22:00. The day and month are the French
    // short forms.
    EXPECT_EQ(scheduleDateLine(record(kNow, kNow.addSecs(5400))), "jeu. 15 janv.  •  20:30 - 22:00");
}

TEST(ScheduleStatus, PurgeTextsAgreeWithTheCount)
{
    // The noun and the participle both follow the count: one stays singular, three adds an "s" to
    // each.
    EXPECT_EQ(purgeQuestion(1), "Supprimer 1 enregistrement terminé ?");
    EXPECT_EQ(purgeDoneMessage(1), "1 enregistrement supprimé.");
    EXPECT_EQ(purgeQuestion(3), "Supprimer 3 enregistrements terminés ?");
    EXPECT_EQ(purgeDoneMessage(3), "3 enregistrements supprimés.");
}

TEST(ScheduleModel, ListsTheLatestStartFirstAndActsThroughTheHolder)
{
    RecordingData data;
    // The holder the start-up makes runs on the real clock: the records are around today.
    const QDateTime today(QDate::currentDate(), QTime(0, 0), Qt::UTC);
    // Noon of today puts the 10:00 record behind the clock and tomorrow evening's two ahead of it.
    // Both stay well ahead on the real clock too, at whatever hour the test runs.
    TestClock clock(today.addSecs(12 * 3600));
    Box *box = data.store->box(BoxNames::schedules).value();
    // The name serves as the id as well, which is why a row can be deleted further down by its
    // channel name.
    const auto store = [&](const QString &name, QDateTime start, bool completed) {
        auto r = std::make_shared<ScheduledRecording>(record(start, start.addSecs(3600), false, completed));
        r->id = name;
        r->channelName = name;
        box->add(BoxValue(r));
    };
    store("Eight", today.addDays(1).addSecs(20 * 3600), false);
    store("Nine", today.addDays(1).addSecs(21 * 3600), false);
    store("Done", today.addSecs(10 * 3600), true);
    // The records must have landed before the model is built and the holder reads the box.
    data.store->waitForWrites();

    // The screen's model reads the container's holder (which the start-up made).
    ScheduleModel model(*data.container, clock);
    ASSERT_EQ(model.count(), 3);
    const auto at = [&](int row, int role) { return model.data(model.index(row), role).toString(); };
    // "Eight" was stored before "Nine", so this order comes from sorting by start and not from the
    // box.
    EXPECT_EQ(at(0, ScheduleModel::ChannelNameRole), "Nine");
    EXPECT_EQ(at(1, ScheduleModel::ChannelNameRole), "Eight");
    EXPECT_EQ(at(2, ScheduleModel::ChannelNameRole), "Done");
    EXPECT_EQ(at(0, ScheduleModel::StatusRole), "pending");
    EXPECT_EQ(at(2, ScheduleModel::StatusTextRole), "Terminé");
    // The date in front depends on the day of the run, so the check covers the hours alone: a
    // start at 21:00 plus 3600 s.
    EXPECT_TRUE(at(0, ScheduleModel::DateLineRole).endsWith("  •  21:00 - 22:00"));
    EXPECT_EQ(model.completedCount(), 1);
    EXPECT_EQ(model.purgeQuestion(), "Supprimer 1 enregistrement terminé ?");

    EXPECT_EQ(model.purgeFinished(), "1 enregistrement supprimé.");
    // The message is already back, but the row disappears when the removal has gone through the
    // holder.
    ASSERT_TRUE(waitFor([&] { return model.count() == 2; }));
    EXPECT_EQ(model.completedCount(), 0);
    EXPECT_EQ(model.purgeQuestion(), "") << "nothing to purge: the bar says so instead";
    EXPECT_EQ(ScheduleModel::noFinishedMessage(), "Aucun enregistrement terminé à supprimer.");
    EXPECT_EQ(model.deleteSchedule("Eight"), "Programmation supprimée");
    ASSERT_TRUE(waitFor([&] { return model.count() == 1; }));
    EXPECT_EQ(at(0, ScheduleModel::ChannelNameRole), "Nine");
    // Looks into the box itself, to show that the purge and the deletion reached the stored
    // records and not just the list.
    EXPECT_EQ(box->length().value(), 1);
}
