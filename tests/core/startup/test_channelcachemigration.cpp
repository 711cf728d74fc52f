/*
 * Runs migrateChannelCache on a real box store in a temporary folder. The fixture opens the
 * channels box and puts files and folders beside it; a test then adds records, runs the migration
 * and compares the returned flag, the box length and the folder listing. The first content item in
 * the box decides: an outdated schema version empties the box and removes the entries named after
 * profiles, while a current one, or no content item, leaves things as they are. Where the stored
 * form matters, the box is closed and opened again before the call.
 */
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/contentitem.h"
#include "core/records/profile.h"
#include "core/records/recordadapters.h"
#include "core/startup/channelcachemigration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

struct MigrationTest : ::testing::Test {
    QTemporaryDir root;
    QString folder;
    BoxStore store;
    Box *channels = nullptr;

    void SetUp() override
    {
        // The data folder's own path contains the per-profile prefix: only names count.
        folder = root.path() + "/storage_profile_home/kelm_pro";
        ASSERT_TRUE(QDir().mkpath(folder));
        store.initialise(folder);
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        // Tests that close the box assign this pointer again from a new open instead of keeping
        // the old one.
        channels = *store.open(BoxNames::channels);
        touch("storage_profile_1234.kbox");
        touch("storage_profile_temp_99.kbox");
        touch("settingsbox.keep");
        // A folder with something inside it, because QDir::rmdir refuses a folder that is not
        // empty: the removal has to go down into it.
        ASSERT_TRUE(QDir(folder).mkpath("storage_profile_dir/inner"));
        touch("storage_profile_dir/inner/file");
    }

    void touch(const QString &name)
    {
        // The file is closed when f goes out of scope, so it is on disk when touch returns.
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Items differ only in schema version; id, name and URL repeat. Two calls still give a length
    // of 2, so the box appends and does not merge by id.
    void addItem(qint64 schemaVersion)
    {
        auto item = makeContentItem(QStringLiteral("id"), QStringLiteral("TF1"), QStringLiteral("FR"),
                                    QStringLiteral("http://h/live/1.ts"));
        item->schemaVersion = schemaVersion;
        channels->add(item).second.waitForFinished();
    }

    QStringList entries() const
    {
        // Lists the top level only, sorted so that two listings can be compared as whole lists.
        QStringList out = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        out.sort();
        return out;
    }
};

} // namespace

TEST_F(MigrationTest, OutdatedFirstRecordClearsChannelsAndProfileCaches)
{
    // Version 1 comes first and 2 second, so the true result must come from the first record. The
    // next test swaps the two.
    addItem(1);
    addItem(2);
    EXPECT_TRUE(migrateChannelCache(store, folder));
    EXPECT_EQ(channels->length().value(), 0);
    const QStringList left = entries();
    for (const QString &e : left)
        EXPECT_FALSE(e.contains("storage_profile_")) << e.toStdString();
    EXPECT_TRUE(left.contains("settingsbox.keep"));
    EXPECT_TRUE(QDir(folder).exists()) << "the data folder itself stays";
}

TEST_F(MigrationTest, CurrentFirstRecordLeavesEverything)
{
    addItem(2);
    addItem(1);
    const QStringList before = entries();
    EXPECT_FALSE(migrateChannelCache(store, folder));
    EXPECT_EQ(channels->length().value(), 2);
    EXPECT_EQ(entries(), before);
}

TEST_F(MigrationTest, EmptyChannelsBoxIsNeverMigrated)
{
    const QStringList before = entries();
    EXPECT_FALSE(migrateChannelCache(store, folder));
    EXPECT_EQ(entries(), before);
}

TEST_F(MigrationTest, SchemaVersionIsComparedAsStoredWithoutNarrowing)
{
    struct Case {
        const char *name;
        qint64 schemaVersion;
        bool migrates;
    };
    // Cut to 32 bits, 2^32 + 1 would become 1 and 2^40 would become 0, and both would pass for
    // outdated. -2^40 shows that the comparison is signed: read as unsigned it would be huge and
    // count as current.
    const Case cases[] = {
        {"2^40 (low 32 bits all zero)", qint64(1) << 40, false},
        {"2^32 + 1 (low 32 bits give 1)", (qint64(1) << 32) + 1, false},
        {"2^53, the largest exact integer", qint64(1) << 53, false},
        {"-2^40", -(qint64(1) << 40), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the box of the previous case's item, so the one added next is the first record.
        ASSERT_TRUE(channels->clear().result().ok());
        addItem(c.schemaVersion);
        // Read back from the file, as the next start does.
        ASSERT_TRUE(channels->close().ok());
        channels = *store.open(BoxNames::channels);
        EXPECT_EQ(migrateChannelCache(store, folder), c.migrates);
        EXPECT_EQ(channels->length().value(), c.migrates ? 0 : 1);
    }
}

// An entry of another kind (a bare value, another record type) is no channel: the first
// channel decides, so one stray entry never wipes a current list.
TEST_F(MigrationTest, EntriesOfAnotherKindAreSkippedWhenJudgingTheList)
{
    struct Case {
        const char *name;
        std::vector<BoxValue> strays;
        qint64 firstChannelSchema; // 0: no channel at all
        bool migrates;
    };
    const auto profile = std::make_shared<Profile>(std::nullopt, QStringLiteral("Compte"));
    // In the third case the box holds 7, a version 1 item and a current item: the number is
    // skipped, version 1 decides and all three entries go. In the first, the text and both
    // channels stay, so the length is still 3.
    const Case cases[] = {
        {"a text before a current channel", {BoxValue("stray")}, ContentItem::CurrentSchemaVersion, false},
        {"a profile record before a current channel", {BoxValue(BoxValue::RecordPtr(profile))},
         ContentItem::CurrentSchemaVersion, false},
        {"a number before an outdated channel", {BoxValue(7)}, 1, true},
        {"only strays", {BoxValue("a"), BoxValue(3)}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(channels->clear().result().ok());
        for (const BoxValue &stray : c.strays)
            channels->add(stray).second.waitForFinished();
        if (c.firstChannelSchema != 0) {
            addItem(c.firstChannelSchema);
            // A current channel follows the first, so the outdated case fails if a later channel
            // is allowed to decide.
            addItem(ContentItem::CurrentSchemaVersion);
        }
        const int before = channels->length().value();
        ASSERT_TRUE(channels->close().ok());
        channels = *store.open(BoxNames::channels);
        EXPECT_EQ(migrateChannelCache(store, folder), c.migrates);
        EXPECT_EQ(channels->length().value(), c.migrates ? 0 : before);
    }
}
