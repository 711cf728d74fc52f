/*
 * Checks two fixtures that isolate tests from the machine they run on: a temporary folder that
 * takes over the standard paths, and a clock that moves only when told. The folder changes state
 * shared by the whole process, so its test compares the environment before, during and after the
 * object's life, with a second folder nested inside the first. The clock is handed to a helper
 * through the production interface, so a change made on the test clock must show up there.
 */
#include "support/qtprinters.h"
#include "support/tempdatafolder.h"
#include "support/testclock.h"

#include "core/clock.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kelm::test::TempDataFolder;
using kelm::test::TestClock;

namespace {

TEST(FixtureTempDataFolder, RedirectsStandardPathsAndRestoresThem)
{
    // Read before any folder exists, since the clean-up can only be judged against these values.
    // For the state variable it matters whether it was set at all, because an unset variable and
    // an empty one both read as an empty string.
    const QString homeBefore = qEnvironmentVariable("HOME");
    const bool stateWasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    const QString dataBefore = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Kept outside the block so the path is still known once the folder object has gone.
    QString root;
    {
        TempDataFolder folder;
        ASSERT_TRUE(folder.isValid());
        root = folder.root();
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), folder.dataFolder());
        // The slash matters: without it a sibling such as /tmp/ab would pass as lying inside
        // /tmp/a.
        EXPECT_TRUE(folder.dataFolder().startsWith(root + QLatin1Char('/')));
        EXPECT_TRUE(folder.dataFolder().endsWith(QStringLiteral("/kelm-tests/kelm_pro")));
        EXPECT_TRUE(QDir(folder.dataFolder()).exists());
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), folder.documentsFolder());
        EXPECT_TRUE(folder.documentsFolder().startsWith(root + QLatin1Char('/')));
        EXPECT_EQ(QDir::tempPath(), folder.tempFolder());

        {
            // A nested folder takes over and gives the outer one back.
            TempDataFolder inner;
            EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), inner.dataFolder());
        }
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), folder.dataFolder());

        ASSERT_TRUE(folder.writeFile(QStringLiteral("settingsbox.box"), "abc"));
        ASSERT_TRUE(folder.writeFile(QStringLiteral("sub/epg_cache.json"), "{}"));
        EXPECT_EQ(folder.readFile(QStringLiteral("settingsbox.box")), QByteArray("abc"));
        EXPECT_TRUE(folder.exists(QStringLiteral("sub/epg_cache.json")));
        EXPECT_FALSE(folder.exists(QStringLiteral("nothing")));
        // A missing file reads as empty bytes, just like an empty file, so only exists() tells the
        // two apart.
        EXPECT_EQ(folder.readFile(QStringLiteral("nothing")), QByteArray());
        // Only the top level is listed: "sub" appears, the file inside it doesn't.
        EXPECT_EQ(folder.entries(), QStringList({QStringLiteral("settingsbox.box"), QStringLiteral("sub")}));
    }
    EXPECT_EQ(qEnvironmentVariable("HOME"), homeBefore);
    EXPECT_EQ(qEnvironmentVariableIsSet("XDG_STATE_HOME"), stateWasSet);
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), dataBefore);
    EXPECT_FALSE(QDir(root).exists()) << "the folder goes with the object";
}

// Code under test sees the clock only through the production interface.
qint64 minutesUntil(const kelm::Clock &clock, const QDateTime &when)
{
    // Whole minutes, cut towards zero: 59,999 ms gives 0, and so does the same span in the past.
    return (when.toMSecsSinceEpoch() - clock.nowMs()) / 60000;
}

TEST(FixtureTestClock, StandsStillUntilMoved)
{
    // The clock starts at 00:30, 60 minutes before the target. Forward 15 makes it 00:45 and
    // leaves 45; back 30 makes it 00:15 and leaves 75. Central European clocks change at 01:00 UTC
    // that night, which must not affect spans counted in UTC.
    TestClock clock(QDateTime(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC));
    const QDateTime at = QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
    EXPECT_EQ(minutesUntil(clock, at), 60);
    clock.advance(15min);
    EXPECT_EQ(minutesUntil(clock, at), 45);
    clock.advance(-30min);
    EXPECT_EQ(minutesUntil(clock, at), 75);
    clock.set(at);
    EXPECT_EQ(clock.nowUtc(), at);
    EXPECT_EQ(TestClock().nowUtc().toString(Qt::ISODate), QStringLiteral("2026-01-15T12:00:00Z"));

    // The system clock is read between two direct readings and must lie between them. Equality is
    // allowed, as all three can fall within the same millisecond.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 system = kelm::systemClock().nowMs();
    EXPECT_GE(system, before);
    EXPECT_LE(system, QDateTime::currentMSecsSinceEpoch());
}

} // namespace
