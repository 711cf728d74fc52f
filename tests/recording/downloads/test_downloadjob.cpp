/*
 * Checks how a download job is turned into a stored map and back, how progress is read from
 * ffmpeg's output, and how finished files are described, recognised and opened. The job tests
 * start from a complete valid map and alter one thing at a time, so a rejected case points to a
 * single rule. Progress reading is the part that depends on order, because a time means nothing
 * until a duration line has given the total. The file tests work on plain values and paths, and
 * need no real download.
 */
#include "recording/downloads/downloadedfile.h"
#include "recording/downloads/downloadjob.h"
#include "recording/downloads/downloadprogress.h"

#include "support/qtprinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// Builds a valid twelve-key map, then applies the changes, then the drops. A change only replaces
// the value of a key already there, so a misspelt key alters nothing, and a key both changed and
// dropped ends up absent.
BoxValue storedJob(std::initializer_list<std::pair<const char *, BoxValue>> changes, std::initializer_list<const char *> drop = {})
{
    BoxValue::Map map{{BoxValue("id"), BoxValue("j1")},       {BoxValue("cid"), BoxValue("c1")},
                      {BoxValue("name"), BoxValue("Film")},   {BoxValue("logo"), BoxValue()},
                      {BoxValue("url"), BoxValue("http://h/movie/u/p/1.mp4")},
                      {BoxValue("status"), BoxValue(qint64(0))}, {BoxValue("progress"), BoxValue(0.0)},
                      {BoxValue("path"), BoxValue()},         {BoxValue("error"), BoxValue()},
                      {BoxValue("ts"), BoxValue(qint64(1'700'000'000'000))},
                      {BoxValue("size"), BoxValue(qint64(-1))}, {BoxValue("fmt"), BoxValue("mp4")}};
    for (const auto &[key, value] : changes)
        for (auto &entry : map)
            if (entry.first == BoxValue(key))
                entry.second = value;
    for (const char *key : drop)
        std::erase_if(map, [&](const auto &entry) { return entry.first == BoxValue(key); });
    return BoxValue(std::move(map));
}

} // namespace

TEST(DownloadJob, WritesAllTwelveKeysInOrderAndReadsThemBack)
{
    DownloadJob job;
    job.id = "j";
    job.cid = "c";
    job.name = "Le Film";
    job.url = "http://h/movie/u/p/1.mkv";
    job.status = DownloadStatus::completed;
    job.progress = 1.0;
    job.path = "/d/DL_Le Film_20240101_000000.mp4";
    // The last three digits make a loss of the milliseconds visible when the job is read back.
    job.ts = 1'700'000'000'123;
    job.size = 5'000'000;
    const BoxValue stored = downloadJobToValue(job);
    const BoxValue::Map &map = *stored.as<BoxValue::Map>();
    QStringList keys;
    // The pairs are collected in the order the map holds them, so the comparison covers the order
    // as well as the names.
    for (const auto &[key, value] : map)
        keys << key.toText();
    EXPECT_EQ(keys, QStringList({"id", "cid", "name", "logo", "url", "status", "progress", "path", "error", "ts",
                                 "size", "fmt"}));
    // Neither logo nor error was set on the job. They must still be written, as null, for the map
    // to keep all its keys.
    EXPECT_TRUE(stored.find(u"logo")->isNull());
    EXPECT_TRUE(stored.find(u"error")->isNull());
    // A progress of 1.0 has to stay a double and not become the integer 1.
    EXPECT_TRUE(stored.find(u"progress")->isDouble());
    EXPECT_TRUE(stored.find(u"status")->isInt());
    // If reading fails, the empty job stands in and the comparison fails without touching a
    // missing value.
    EXPECT_EQ(downloadJobFromValue(stored).valueOr(DownloadJob{}), job);
}

TEST(DownloadJob, ReadingRulesOfTheStoredMap)
{
    // The defaults are what a map without size or fmt must give: -1 and mp4.
    struct Case {
        const char *name;
        BoxValue stored;
        bool valid;
        qint64 size = -1;
        QString fmt = "mp4";
    };
    // A missing, null or unsuitable fmt falls back to mp4 and the job is kept, while a missing url
    // or a value of the wrong type rejects the whole job. Progress may be a whole number but not
    // text. The largest ts is 8,640,000,000,000,000 ms, or 100,000,000 days from 1970, and the
    // rejected row is one above it.
    const Case cases[] = {
        {"the map as written", storedJob({}), true},
        {"no size and no fmt", storedJob({}, {"size", "fmt"}), true, -1, "mp4"},
        {"null size and fmt", storedJob({{"size", BoxValue()}, {"fmt", BoxValue()}}), true, -1, "mp4"},
        {"an mkv job", storedJob({{"size", BoxValue(qint64(42))}, {"fmt", BoxValue("mkv")}}), true, 42, "mkv"},
        {"a whole progress", storedJob({{"progress", BoxValue(qint64(1))}}), true},
        // A restored backup may carry anything: a format that would reach a file name or
        // ffmpeg as something else is plain mp4.
        {"a path in fmt", storedJob({{"fmt", BoxValue("../../x")}}), true, -1, "mp4"},
        {"an option in fmt", storedJob({{"fmt", BoxValue("mp4 -f")}}), true, -1, "mp4"},
        {"a long fmt", storedJob({{"fmt", BoxValue("matroska")}}), true, -1, "mp4"},
        {"status 7", storedJob({{"status", BoxValue(qint64(7))}}), false},
        {"a text status", storedJob({{"status", BoxValue("0")}}), false},
        {"no url", storedJob({}, {"url"}), false},
        {"a number as name", storedJob({{"name", BoxValue(qint64(3))}}), false},
        {"a text progress", storedJob({{"progress", BoxValue("0.5")}}), false},
        {"ts beyond any date", storedJob({{"ts", BoxValue(qint64(8'640'000'000'000'001))}}), false},
        {"ts in seconds is still a date", storedJob({{"ts", BoxValue(qint64(1'700'000'000))}}), true},
        {"a logo that is a number", storedJob({{"logo", BoxValue(qint64(1))}}), false},
        {"a list", BoxValue(BoxValue::List{}), false},
    };
    for (const Case &c : cases) {
        const Result<DownloadJob> job = downloadJobFromValue(c.stored);
        EXPECT_EQ(job.ok(), c.valid) << c.name;
        if (job && c.valid) {
            EXPECT_EQ(job->size, c.size) << c.name;
            EXPECT_EQ(job->fmt, c.fmt) << c.name;
        }
    }
    // ts is milliseconds: 1,700,000,000,000 is 14 November 2023, 22:13:20 UTC.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(downloadJobFromValue(storedJob({})).value().ts, Qt::UTC),
              QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
}

TEST(DownloadJob, ACopyNeverClearsItsPathOrError)
{
    DownloadJob job;
    job.error = "FFmpeg code: 1";
    job.path = "/d/DL_a.mp4";
    // Fields not named here keep their old value, so a job put back in the queue still carries its
    // last error and path.
    const DownloadJob copy = job.updated({.status = DownloadStatus::queued, .progress = 0.5});
    EXPECT_EQ(copy.error, job.error);
    EXPECT_EQ(copy.path, job.path);
    EXPECT_EQ(copy.status, DownloadStatus::queued);
    EXPECT_EQ(copy.progress, 0.5);
}

// One reader is used throughout, as the total it finds stays in force for the lines that follow.
// No progress and a progress of 0 are different answers.
TEST(DownloadProgress, ReadsTheTotalThenTheTimeWritten)
{
    DownloadProgress progress;
    EXPECT_FALSE(progress.readLine("out_time_ms=1000000").progress) << "no total yet";
    EXPECT_FALSE(progress.readLine("  Duration: N/A, start: 1.4, bitrate: N/A").progress);
    EXPECT_EQ(progress.totalSeconds(), 0);
    progress.readLine("  Duration: 00:42:10.52, start: 0.000000, bitrate: 1200 kb/s");
    // 42 x 60 + 10 = 2530; the fraction .52 is dropped.
    EXPECT_EQ(progress.totalSeconds(), 2530);
    // Despite its name, out_time_ms counts microseconds: 1,265,000,000 is 1265 s, half of 2530.
    EXPECT_EQ(progress.readLine("out_time_ms=1265000000").progress, 0.5);
    EXPECT_EQ(progress.readLine("out_time_ms=N/A").progress, 0.0) << "not an integer counts as 0";
    EXPECT_EQ(progress.readLine("out_time_ms=9999000000").progress, 1.0) << "clamped";
    // Spaces around the number are ignored: 632.5 s of 2530 is 0.25.
    EXPECT_EQ(progress.readLine("out_time_ms= 632500000 ").progress, 0.25);
    // This key is skipped even with a total known and a valid number, so only out_time_ms moves
    // the progress.
    EXPECT_FALSE(progress.readLine("out_time_us=1265000000").progress);
    EXPECT_FALSE(progress.readLine("progress=continue").ended);
    EXPECT_TRUE(progress.readLine("progress=end").ended);
    EXPECT_TRUE(progress.readLine(" progress=end ").ended);
}

// The unit is chosen from the byte count before rounding, which is why 1,048,575 reads "1024 Ko"
// and one byte more reads "1.0 Mo". Unknown (-1) and zero sizes give an empty text, and 1536
// bytes, 1.5 Ko, rounds up to 2.
TEST(DownloadedFile, SizeTexts)
{
    const std::pair<qint64, QString> cases[] = {
        {-1, ""},           {0, ""},           {1, "0 Ko"},          {1536, "2 Ko"},
        {1048575, "1024 Ko"}, {1048576, "1.0 Mo"}, {1572864, "1.5 Mo"}, {1073741823, "1024.0 Mo"},
        {1073741824, "1.00 Go"}, {5368709120, "5.00 Go"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatDownloadSize(bytes), text) << bytes;
}

TEST(DownloadedFile, OnlyQueueFilesInTheDownloadFolderAreTrusted)
{
    QTemporaryDir root;
    const QString folder = root.filePath("KELM_Downloads");
    // Only the folder is created, none of the files listed below, so accepted paths do not have to
    // exist.
    ASSERT_TRUE(QDir().mkpath(folder));
    // A path passes when it lies directly in the folder, starts with DL_ and has a proper
    // extension. "/./" is harmless, but "..", a subfolder, a relative path or a trailing space is
    // refused.
    const std::pair<QString, bool> cases[] = {
        {folder + "/DL_Film_20240101_123456.mp4", true},
        {folder + "/DL_gone_20240101_123456.mkv", true},
        {folder + "/./DL_a.ts", true},
        {folder + "/notes.txt", false},
        {folder + "/DL_x", false},
        {folder + "/DL_x.mp4 ", false},
        {folder + "/sub/DL_x.mp4", false},
        {folder + "/../DL_x.mp4", false},
        {root.filePath("DL_x.mp4"), false},
        {"/etc/DL_passwd.txt", false},
        {"DL_relative.mp4", false},
        {"", false},
    };
    for (const auto &[path, trusted] : cases)
        EXPECT_EQ(isQueueOutput(path, folder), trusted) << path.toStdString();
}

TEST(DownloadedFile, TheItemThePlayerOpens)
{
    DownloadJob job;
    job.cid = "vod-12";
    job.name = "Film";
    job.logo = "http://img/p.jpg";
    // The id comes from the job's cid and the url from the second argument, as the job here has
    // neither an id nor a path set.
    const ContentItemPtr item = downloadedItem(job, "file:///d/DL_Film_1.mp4");
    EXPECT_EQ(item->id, "vod-12");
    EXPECT_EQ(item->name, "Film");
    EXPECT_EQ(item->group, "Downloads");
    EXPECT_EQ(item->url, "file:///d/DL_Film_1.mp4");
    EXPECT_EQ(item->logo, "http://img/p.jpg");
    EXPECT_EQ(item->type(), "movie");
    EXPECT_TRUE(item->extra.isTrue(u"is_local"));
    EXPECT_FALSE(item->epgId.has_value());
}
