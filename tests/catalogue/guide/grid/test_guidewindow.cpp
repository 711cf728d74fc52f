#include "catalogue/guide/grid/guidewindow.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

const QTimeZone paris("Europe/Paris");

qint64 at(const QTimeZone &zone, int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), zone).toMSecsSinceEpoch();
}

QString localText(const GuideWindow &w, qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, w.zone()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int dayStarts(const GuideWindow &w)
{
    int n = 0;
    for (int j = 0; j < w.slotCount(); ++j)
        n += w.slot(j).startsDay;
    return n;
}

} // namespace

TEST(GuideWindow, SevenDaysFromMidnightThreeDaysAgo)
{
    ASSERT_TRUE(paris.isValid());
    const qint64 now = at(paris, 2024, 1, 17, 15);
    const GuideWindow w = GuideWindow::around(now, paris);
    EXPECT_EQ(localText(w, w.startMs()), "2024-01-14 00:00");
    EXPECT_EQ(localText(w, w.endMs()), "2024-01-21 00:00");
    EXPECT_EQ(w.minutes(), 7 * 24 * 60);
    EXPECT_EQ(w.slotCount(), 336);
    EXPECT_EQ(w.widthPx(), 40320);

    // The first cell shows the date; the 336th is 23:30 on the third day after today.
    const GuideSlot first = w.slot(0);
    EXPECT_TRUE(first.startsDay);
    EXPECT_TRUE(first.fullHour);
    EXPECT_EQ(first.label, "dim. 14 janv.");
    EXPECT_EQ(w.slot(1).label, "00:30");
    EXPECT_FALSE(w.slot(1).fullHour);
    EXPECT_TRUE(w.slot(2).fullHour);
    EXPECT_EQ(localText(w, w.slot(335).startMs), "2024-01-20 23:30");
    EXPECT_EQ(w.slot(335).label, "23:30");
    EXPECT_EQ(w.slot(48).label, "lun. 15 janv.");
    EXPECT_EQ(dayStarts(w), 7);

    // 15:00 stands a third of a 1200-pixel viewport from its left edge.
    EXPECT_EQ(w.initialScrollPx(now, 1200), (3 * 1440 + 900) * 4 - 400);
    // Never before the start, never past the end.
    EXPECT_EQ(w.initialScrollPx(w.startMs() + 60'000, 1200), 0);
    EXPECT_EQ(w.initialScrollPx(w.endMs(), 1200), 40320 - 1200);

    EXPECT_EQ(w.minutesFromStart(w.startMs() + 119'999), 1);
    EXPECT_EQ(w.minutesFromStart(w.startMs() - 30'000), -1);
}

TEST(GuideWindow, ClockChangesMakeShorterAndLongerWeeks)
{
    const struct {
        const char *why;
        qint64 now;
        const char *start;
        int slotCount;
        const char *before; // labels on both sides of the change
        const char *after;
    } cases[] = {
        {"spring forward on 31 March", at(paris, 2024, 3, 29, 12), "2024-03-26 00:00", 334, "01:30", "03:00"},
        {"fall back on 27 October", at(paris, 2024, 10, 25, 12), "2024-10-22 00:00", 338, "02:30", "02:00"},
        // 72 hours before midnight would be 23:00 of the 28th: the window still starts on a day.
        {"change inside the three days before", at(paris, 2024, 4, 1, 10), "2024-03-29 00:00", 334, "01:30",
         "03:00"},
    };
    for (const auto &c : cases) {
        const GuideWindow w = GuideWindow::around(c.now, paris);
        EXPECT_EQ(localText(w, w.startMs()), c.start) << c.why;
        EXPECT_EQ(w.slotCount(), c.slotCount) << c.why;
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(w.endMs(), paris).time(), QTime(0, 0)) << c.why;
        EXPECT_EQ(dayStarts(w), 7) << c.why;
        // Slots are 30 minutes of elapsed time: the labels jump over or repeat the changed hour.
        bool found = false;
        for (int j = 0; j + 1 < w.slotCount(); ++j)
            if (w.slot(j).label == QLatin1String(c.before) && w.slot(j + 1).label == QLatin1String(c.after))
                found = true;
        EXPECT_TRUE(found) << c.why;
        // Every day starts with its date, at its own midnight.
        for (int j = 0; j < w.slotCount(); ++j)
            if (w.slot(j).startsDay)
                EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(w.slot(j).startMs, paris).time(), QTime(0, 0))
                    << c.why << " slot " << j;
    }
}

TEST(GuideWindow, ZonesWithoutMidnightOrWholeHours)
{
    // Santiago skipped 00:00-01:00 on 11 September 2022: that day starts at 01:00.
    const QTimeZone santiago("America/Santiago");
    ASSERT_TRUE(santiago.isValid());
    const GuideWindow chile = GuideWindow::around(at(santiago, 2022, 9, 10, 12), santiago);
    bool lateDay = false;
    for (int j = 0; j < chile.slotCount(); ++j) {
        const GuideSlot s = chile.slot(j);
        if (s.startsDay && QDateTime::fromMSecsSinceEpoch(s.startMs, santiago).date() == QDate(2022, 9, 11)) {
            lateDay = true;
            EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(s.startMs, santiago).time(), QTime(1, 0));
        }
    }
    EXPECT_TRUE(lateDay);
    EXPECT_EQ(dayStarts(chile), 7);

    // Kathmandu is 5:45 ahead of UTC: the slots still fall on its own half hours.
    const QTimeZone kathmandu("Asia/Kathmandu");
    const GuideWindow nepal = GuideWindow::around(at(kathmandu, 2024, 1, 17, 15), kathmandu);
    EXPECT_EQ(nepal.slot(1).label, "00:30");
    EXPECT_EQ(nepal.slot(335).label, "23:30");
}
