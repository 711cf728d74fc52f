/*
 * Runs EpgNotifier against a scripted loopback HTTP server to check when it uses the cached guide,
 * how it merges downloads and what it keeps when they fail. Each test gets its own folder for the
 * cache file, a settings box for last_epg_update and a clock that moves only by hand. A test
 * scripts replies, starts an update, waits for the notifier to be idle, then inspects the
 * published guide, the file and the date. Idle does not mean saved: tests that need the file, or
 * reuse the folder after a successful refresh, also wait for cacheSaveFinished.
 */
#include "catalogue/guide/epgcache.h"
#include "catalogue/guide/epgnotifier.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/clock.h"
#include "core/settings/settingskeys.h"

#include "guidetestutil.h"
#include "support/hostilereplies.h"
#include "support/logcapture.h"
#include "support/loopbackhttpserver.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QElapsedTimer>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>

using namespace kelm;
using namespace kelm::guidetest;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kNow = 1'750'000'000'000;
constexpr qint64 kHour = 3'600'000;

class FixedClock : public Clock {
public:
    // Public so that a test can move the time, as the merge test does with kNow + 5.
    qint64 now = kNow;
    qint64 nowMs() const override { return now; }
};

// settingsBox in a temporary folder: `value` is last_epg_update (set by the test without
// counting), `writes` counts the notifier's writes of it.
class GuideDateInSettingsBox {
public:
    GuideDateInSettingsBox()
    {
        m_store.initialise(m_dir.path());
        m_box = m_store.open(BoxNames::settings).value();
        // Counts each write seen on the box, whoever made it; Date's assignment takes its own back
        // out.
        m_box->watch(&m_context, [this](const std::vector<BoxKey> &) { ++writes; });
    }
    Settings settings() { return Settings(&m_store); }

    // Makes the stored date look like a plain field: assigning writes it to the box, and
    // converting to qint64 reads it back, so a comparison sees what the notifier last stored.
    struct Date {
        GuideDateInSettingsBox *owner;
        Date &operator=(qint64 ms)
        {
            (void)owner->settings().write(SettingsKeys::lastEpgUpdate, ms);
            // The watcher counted this write as well. Taking it off leaves in writes only what the
            // notifier did.
            --owner->writes;
            return *this;
        }
        operator qint64() const { return owner->settings().read(SettingsKeys::lastEpgUpdate).value(); }
    };
    // Keeps a pointer to the enclosing object. That object cannot be copied, because of its
    // QObject and QTemporaryDir members, so the pointer cannot end up aimed at another instance.
    Date value{this};
    int writes = 0;

private:
    // Declared before the store so that it is destroyed after it: the folder is removed only once
    // the store is gone.
    QTemporaryDir m_dir;
    BoxStore m_store;
    Box *m_box = nullptr;
    QObject m_context;
};

// Channel and title go into the XML unescaped, so callers must pass text without markup characters
// or quotes. Each channel gets one programme, from 20:00 to 21:00 UTC on 1 January 2024.
QByteArray guideXml(const QStringList &channels, const QString &title)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const QString &c : channels)
        body += "<programme start=\"20240101200000 +0000\" stop=\"20240101210000 +0000\" channel=\"" + c.toUtf8()
            + "\"><title>" + title.toUtf8() + "</title></programme>\n";
    return body + "</tv>\n";
}

// A file that cannot be opened gives an empty array, so in comparisons a missing file equals an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The times 1 and 2 are arbitrary; tests tell a cached guide from a downloaded one by the title.
GuideMap oneChannel(const QString &channel, const QString &title)
{
    GuideMap map;
    map.insertOrReplace(channel, {prog(channel, 1, 2, title)});
    return map;
}

// Returns a marker text when there is no guide or no programme, so that a failed comparison prints
// the reason instead of dereferencing null.
QString titleOf(const EpgNotifier &n, const QString &channel)
{
    if (!n.guide())
        return QStringLiteral("<no guide>");
    const ProgrammeList *list = n.guide()->map().find(channel);
    return list && !list->isEmpty() ? list->front().title : QStringLiteral("<missing>");
}

class EpgNotifierTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FixedClock clock;
    GuideDateInSettingsBox settings;
    LoopbackHttpServer server;
    // Declared last because its initialiser uses dir, settings and clock, and so that it is
    // destroyed before them and the server. As a pointer it can be replaced by a new notifier that
    // holds no guide, or reset in the middle of a download.
    std::unique_ptr<EpgNotifier> notifier = std::make_unique<EpgNotifier>(dir.path(), settings.settings(), clock);

    QString cachePath() const { return dir.filePath(QStringLiteral("epg_cache.json")); }

    // File and date belong together: the notifier judges the file's age by the date in the
    // settings. A failed ASSERT_TRUE leaves only this helper, before the date is set; the calling
    // test goes on.
    void writeCache(const GuideMap &map, qint64 savedAt)
    {
        ASSERT_TRUE(writeEpgCacheFile(cachePath(), map));
        settings.value = savedAt;
    }

    ::testing::AssertionResult waitUntilIdle()
    {
        return waitFor([&] { return !notifier->isBusy(); }, 10s);
    }
};

} // namespace

TEST_F(EpgNotifierTest, EmptyUrlListPublishesAnEmptyGuideWithoutReadingTheCache)
{
    // Saved at the current time, so its age is no reason to pass it over: the empty guide below
    // comes from the empty address list.
    writeCache(oneChannel(QStringLiteral("c"), QStringLiteral("cached")), kNow);
    runTask(notifier->updateEpg({}));
    EXPECT_EQ(notifier->state().kind, GuideState::Kind::Data);
    ASSERT_TRUE(notifier->guide());
    EXPECT_TRUE(notifier->guide()->map().isEmpty());
}

TEST_F(EpgNotifierTest, CacheAgeDecidesWhetherToRefresh)
{
    struct Case {
        const char *name;
        // Milliseconds before kNow; a negative value puts the save in the future.
        qint64 savedAgo;
        bool refreshes;
    };
    // The limit itself still counts as fresh: at 43200000 ms nothing is downloaded, and one
    // millisecond more starts a refresh.
    const Case cases[] = {
        {"11 hours", 11 * kHour, false},
        {"exactly 12 hours", 12 * kHour, false},
        {"just beyond 12 hours", 12 * kHour + 1, true},
        {"saved in the future", -kHour, false},
    };
    server.on(QStringLiteral("/guide.xml"), ScriptedResponse::text(guideXml({QStringLiteral("c")}, QStringLiteral("fresh"))));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new notifier for each case, so that the "fresh" guide of one case is not still in
        // memory in the next.
        notifier = std::make_unique<EpgNotifier>(dir.path(), settings.settings(), clock);
        bool saved = false;
        QObject::connect(notifier.get(), &EpgNotifier::cacheSaveFinished, [&] { saved = true; });
        server.clearRequests();
        writeCache(oneChannel(QStringLiteral("c"), QStringLiteral("cached")), kNow - c.savedAgo);

        runTask(notifier->updateEpg({server.url(QStringLiteral("/guide.xml"))}));
        // The cached guide is shown as soon as the cache check is done.
        EXPECT_EQ(titleOf(*notifier, QStringLiteral("c")), QStringLiteral("cached"));
        // The task returned by updateEpg ends with the cache check. A refresh it started is still
        // running here, and is waited for separately.
        EXPECT_EQ(notifier->isBusy(), c.refreshes);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(server.requestCount(), c.refreshes ? 1 : 0);
        if (c.refreshes) {
            EXPECT_EQ(titleOf(*notifier, QStringLiteral("c")), QStringLiteral("fresh"));
            // The folder and settings are shared between the cases, and the handler writes to a
            // local variable, so the save has to end within its own case.
            ASSERT_TRUE(waitFor([&] { return saved; }));
        }
    }
}

TEST_F(EpgNotifierTest, MissingEmptyOrBrokenCacheAlwaysRefreshes)
{
    server.on(QStringLiteral("/g"), ScriptedResponse::text(guideXml({QStringLiteral("c")}, QStringLiteral("fresh"))));
    // In order: no file at all, a guide without channels, a programme lacking required members,
    // and text that is not JSON.
    const QByteArray caches[] = {QByteArray(), "{}", "{\"c\":[{\"c\":\"c\"}]}", "not json"};
    for (const QByteArray &content : caches) {
        SCOPED_TRACE(content.toStdString());
        notifier = std::make_unique<EpgNotifier>(dir.path(), settings.settings(), clock);
        bool saved = false;
        QObject::connect(notifier.get(), &EpgNotifier::cacheSaveFinished, [&] { saved = true; });
        server.clearRequests();
        QFile::remove(cachePath());
        // Tests for null rather than empty, because the null array stands for no file. The inner
        // scope closes the file, and so flushes it, before the update reads it.
        if (!content.isNull()) {
            QFile f(cachePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        settings.value = kNow; // a fresh date does not save a useless cache
        runTask(notifier->updateEpg({server.url(QStringLiteral("/g"))}));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(server.requestCount(), 1);
        EXPECT_EQ(titleOf(*notifier, QStringLiteral("c")), QStringLiteral("fresh"));
        ASSERT_TRUE(waitFor([&] { return saved; })); // the save must not land in the next case
    }
}

TEST_F(EpgNotifierTest, RefreshMergesSourcesAndSavesTheCache)
{
    // Both sources list "shared"; the slow one finishes last and its list wins whole.
    server.on(QStringLiteral("/slow"),
              ScriptedResponse::text(guideXml({QStringLiteral("slowOnly"), QStringLiteral("shared")}, QStringLiteral("slow")))
                  .delayed(600ms));
    // Answers at once, while /slow waits 600 ms, which fixes the order in which the two guides are
    // merged.
    server.on(QStringLiteral("/fast"),
              ScriptedResponse::text(guideXml({QStringLiteral("shared"), QStringLiteral("fastOnly")}, QStringLiteral("fast"))));
    // Moves the clock off kNow so that the date checked at the end can only come from this
    // refresh.
    clock.now = kNow + 5;
    bool saved = false;
    QObject::connect(notifier.get(), &EpgNotifier::cacheSaveFinished, [&](bool ok) { saved = ok; });

    // The empty third address must neither fail the refresh nor keep it from ending.
    runTask(notifier->updateEpg({server.url(QStringLiteral("/slow")), server.url(QStringLiteral("/fast")), QString()}));
    EXPECT_TRUE(notifier->isBusy());
    // No cache was planted, so there is no guide to show until the downloads are merged.
    EXPECT_EQ(notifier->state().kind, GuideState::Kind::Loading);
    ASSERT_TRUE(waitUntilIdle());

    ASSERT_EQ(notifier->state().kind, GuideState::Kind::Data);
    const GuideMap &map = notifier->guide()->map();
    // The fast guide puts in shared and fastOnly. The slow one then appends slowOnly and replaces
    // the list of shared where it stands.
    QStringList order;
    for (const auto &e : map.entries())
        order += e.channelId;
    // A replaced key keeps the place the first finished download gave it.
    EXPECT_EQ(order, QStringList({QStringLiteral("shared"), QStringLiteral("fastOnly"), QStringLiteral("slowOnly")}));
    EXPECT_EQ(titleOf(*notifier, QStringLiteral("shared")), QStringLiteral("slow"));
    // Each source has one programme for this channel, so joined lists would give 2.
    EXPECT_EQ(map.find(QStringLiteral("shared"))->size(), 1);

    for (const RecordedRequest &r : server.requests())
        EXPECT_EQ(r.header("User-Agent"), QByteArray("ZUZI Dederari Doz"));

    ASSERT_TRUE(waitFor([&] { return saved; }));
    EXPECT_EQ(settings.value, kNow + 5);
    Result<GuideMap> cached = readEpgCacheFile(cachePath());
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, map);
}

TEST_F(EpgNotifierTest, BodySizeStatusAndCompression)
{
    // 100 bytes or less is not a guide, whatever it holds; 101 bytes is.
    const QByteArray core = "<tv><programme channel=\"c\" start=\"20240101200000\" stop=\"20240101210000\"/></tv>";
    // Guards the padding below: the number of spaces added must not be negative. White space after
    // the root element leaves the XML valid, so the two bodies differ only in size.
    ASSERT_LT(core.size(), 100);
    const QByteArray hundred = core + QByteArray(100 - core.size(), ' ');
    const QByteArray hundredOne = core + QByteArray(101 - core.size(), ' ');
    const QByteArray big = guideXml({QStringLiteral("z")}, QStringLiteral("zipped"));

    server.on(QStringLiteral("/100"), ScriptedResponse::text(hundred));
    server.on(QStringLiteral("/101"), ScriptedResponse::text(hundredOne));
    // The body is the same valid guide that succeeds when zipped, so the status alone makes this
    // download fail.
    server.on(QStringLiteral("/404"), ScriptedResponse::text(big, 404));
    // Gzip bytes without any Content-Encoding header: recognised by their first bytes.
    server.on(QStringLiteral("/gz"), ScriptedResponse::text(gzip(big), 200, "application/octet-stream"));
    // Announced compression is undone by the HTTP client; the parser then sees plain text.
    server.on(QStringLiteral("/announced"),
              ScriptedResponse::text(gzip(big), 200, "application/xml").header("Content-Encoding", "gzip"));

    struct Case {
        // An empty channel means that the download must be refused and the guide end up empty.
        const char *path;
        QString channel;
    };
    const Case cases[] = {{"/100", {}}, {"/101", QStringLiteral("c")}, {"/404", {}}, {"/gz", QStringLiteral("z")},
                          {"/announced", QStringLiteral("z")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        notifier = std::make_unique<EpgNotifier>(dir.path(), settings.settings(), clock);
        // Goes straight to the downloads without reading the cache. The file that /101 may have
        // saved therefore does not show up in the /404 case, which expects an empty guide.
        runTask(notifier->refreshEpgSources({server.url(QString::fromLatin1(c.path))}));
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(notifier->guide());
        if (c.channel.isEmpty()) {
            EXPECT_TRUE(notifier->guide()->map().isEmpty());
        } else {
            ASSERT_EQ(notifier->guide()->map().size(), 1);
            EXPECT_EQ(notifier->guide()->map().at(0).channelId, c.channel);
        }
    }
}

TEST_F(EpgNotifierTest, RefreshWhereEveryDownloadFailsKeepsGuideCacheAndDate)
{
    // 13 hours is past the 12-hour limit, so the cached guide is shown and a refresh follows.
    writeCache(oneChannel(QStringLiteral("c"), QStringLiteral("cached")), kNow - 13 * kHour);
    const QByteArray cacheBefore = readFile(cachePath());
    // 500 bytes, and 300 for /junk, are above the 100-byte minimum, so the size is not what makes
    // these two fail.
    server.on(QStringLiteral("/404"), ScriptedResponse::withStatus(404, QByteArray(500, 'x')));
    server.on(QStringLiteral("/drop"), ScriptedResponse::drop());
    server.on(QStringLiteral("/tiny"), ScriptedResponse::text("<tv/>"));
    server.on(QStringLiteral("/junk"), ScriptedResponse::text(QByteArray(300, '!')));
    server.on(QStringLiteral("/bomb"), ScriptedResponse::text(gzip(guideXml({QStringLiteral("b")}, QStringLiteral("b")).repeated(50)),
                                                              200, "application/octet-stream"));
    // The zipped body of /bomb unpacks to fifty copies of a guide, far more than this limit.
    notifier->setMaxDecompressedBytes(1000);

    runTask(notifier->updateEpg({server.url(QStringLiteral("/404")), server.url(QStringLiteral("/drop")),
                                 server.url(QStringLiteral("/tiny")), server.url(QStringLiteral("/junk")),
                                 server.url(QStringLiteral("/bomb")), QStringLiteral("http://127.0.0.1:1/refused")}));
    // Taken after the cache check and before the refresh is waited for, so that the comparison
    // below can show that the refresh published nothing new.
    const GuidePtr shown = notifier->guide();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitUntilIdle());
    // At least one request, not exactly one, which leaves room for a request sent again after a
    // dropped connection.
    for (const char *path : {"/404", "/drop", "/tiny", "/junk", "/bomb"})
        EXPECT_GE(server.requestCount(QString::fromLatin1(path)), 1) << path;
    EXPECT_EQ(notifier->guide(), shown); // the same published guide, not a copy or an empty one
    EXPECT_EQ(titleOf(*notifier, QStringLiteral("c")), QStringLiteral("cached"));
    // Gives an unwanted save time to happen; without the wait the checks below could pass too
    // early.
    spinFor(100ms);
    EXPECT_EQ(readFile(cachePath()), cacheBefore);
    EXPECT_EQ(settings.value, kNow - 13 * kHour);
    // Checked besides the value, since writing the same date again would leave the value
    // unchanged.
    EXPECT_EQ(settings.writes, 0);

    // Without any guide held, readers stop waiting: an empty guide is published.
    QFile::remove(cachePath());
    // The new notifier has no guide in memory and the cache file is gone, so there is nothing to
    // fall back on.
    notifier = std::make_unique<EpgNotifier>(dir.path(), settings.settings(), clock);
    runTask(notifier->refreshEpgSources({server.url(QStringLiteral("/404"))}));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(notifier->state().kind, GuideState::Kind::Data);
    EXPECT_TRUE(notifier->guide()->map().isEmpty());
    EXPECT_FALSE(QFile::exists(cachePath()));
}

// A guide that does not arrive or read to its end contributes nothing; when nothing else
// arrives, the guide shown, the cache file and last_epg_update stay.
TEST_F(EpgNotifierTest, GuideThatDoesNotReadToItsEndCountsAsAFailedDownload)
{
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty += QStringLiteral("ch%1").arg(i);
    const QByteArray whole = guideXml(fifty, QStringLiteral("fresh"));
    const qsizetype half = whole.size() / 2;
    const QByteArray gz = gzip(whole);
    QByteArray broken = whole;
    // The end tag is 12 bytes long, like the stretch it replaces, so the body keeps its size and
    // only its structure is wrong.
    broken.replace(half, 12, "</programme>"); // an end tag that closes nothing open

    server.on(QStringLiteral("/cut-length"), ScriptedResponse::text(whole).closeAfter(half));
    server.on(QStringLiteral("/cut-chunked"), ScriptedResponse::text(whole).chunked(1024).closeAfter(half));
    // Without a length or chunks, closing the connection is a normal end for HTTP. The cut shows
    // only because the document stops before </tv>.
    server.on(QStringLiteral("/cut-close"), ScriptedResponse::text(whole).closeDelimited().closeAfter(half));
    server.on(QStringLiteral("/reset"), ScriptedResponse::text(whole).resetAfter(half));
    server.on(QStringLiteral("/cut-gzip"),
              ScriptedResponse::text(gz, 200, "application/octet-stream").closeDelimited().closeAfter(gz.size() / 2));
    // All the compressed data is there; only the last 8 bytes are missing, which hold gzip's
    // checksum and length.
    server.on(QStringLiteral("/gzip-no-trailer"), ScriptedResponse::text(gz.left(gz.size() - 8), 200, "application/octet-stream"));
    server.on(QStringLiteral("/broken"), ScriptedResponse::text(broken));
    server.on(QStringLiteral("/good"), ScriptedResponse::text(guideXml({QStringLiteral("g")}, QStringLiteral("good"))));

    for (const char *path : {"/cut-length", "/cut-chunked", "/cut-close", "/reset", "/cut-gzip", "/gzip-no-trailer", "/broken"}) {
        SCOPED_TRACE(path);
        notifier = std::make_unique<EpgNotifier>(dir.path(), settings.settings(), clock);
        settings.writes = 0;
        // Written again for each path, because the second half of the previous round saved the
        // guide from /good over it.
        writeCache(oneChannel(QStringLiteral("c"), QStringLiteral("cached")), kNow - 13 * kHour);
        const QByteArray cacheBefore = readFile(cachePath());

        runTask(notifier->updateEpg({server.url(QString::fromLatin1(path))}));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(notifier->guide()->map().size(), 1);
        EXPECT_EQ(titleOf(*notifier, QStringLiteral("c")), QStringLiteral("cached"));
        spinFor(50ms);
        EXPECT_EQ(readFile(cachePath()), cacheBefore);
        EXPECT_EQ(settings.writes, 0);

        // Beside a guide that arrives whole, only that one is published.
        notifier = std::make_unique<EpgNotifier>(dir.path(), settings.settings(), clock);
        bool saved = false;
        QObject::connect(notifier.get(), &EpgNotifier::cacheSaveFinished, [&] { saved = true; });
        // This notifier has not loaded the cache, so a single channel in the result means that the
        // broken source added nothing.
        runTask(notifier->refreshEpgSources({server.url(QString::fromLatin1(path)), server.url(QStringLiteral("/good"))}));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(notifier->guide()->map().size(), 1);
        EXPECT_EQ(titleOf(*notifier, QStringLiteral("g")), QStringLiteral("good"));
        ASSERT_TRUE(waitFor([&] { return saved; })); // the save must not land in the next case
    }
}

// The body is parsed while it arrives: a guide that breaks early ends its download there,
// without waiting for the rest of the transfer.
TEST_F(EpgNotifierTest, BrokenGuideEndsItsDownloadBeforeTheTransferEnds)
{
    const QByteArray start = "<?xml version=\"1.0\"?>\n<tv><programme channel=\"c\"></title></programme>";
    // The fault is in the first bytes and the server falls silent 1000 bytes after it, with most
    // of the 200000 spaces still unsent.
    server.on(QStringLiteral("/broken-then-stall"),
              ScriptedResponse::text(start + QByteArray(200000, ' ') + "</tv>").stallAfter(start.size() + 1000));
    // Far longer than the 5 seconds allowed below, so the idle timeout cannot be what ends the
    // download in time.
    notifier->setDownloadIdleTimeout(60s);
    runTask(notifier->refreshEpgSources({server.url(QStringLiteral("/broken-then-stall"))}));
    ASSERT_TRUE(waitFor([&] { return !notifier->isBusy(); }, 5s));
    EXPECT_TRUE(notifier->guide()->map().isEmpty());
}

TEST_F(EpgNotifierTest, SecondUpdateDuringARefreshIsDropped)
{
    // The delay keeps the first refresh running while the second update is requested.
    server.on(QStringLiteral("/a"), ScriptedResponse::text(guideXml({QStringLiteral("a")}, QStringLiteral("A"))).delayed(400ms));
    server.on(QStringLiteral("/b"), ScriptedResponse::text(guideXml({QStringLiteral("b")}, QStringLiteral("B"))));
    runTask(notifier->updateEpg({server.url(QStringLiteral("/a"))}));
    ASSERT_TRUE(notifier->isBusy());
    runTask(notifier->updateEpg({server.url(QStringLiteral("/b"))}));
    ASSERT_TRUE(waitUntilIdle());
    // A second update that had been queued instead of dropped would send its request to /b during
    // this wait.
    spinFor(100ms);
    EXPECT_EQ(server.requestCount(QStringLiteral("/b")), 0);
    EXPECT_EQ(titleOf(*notifier, QStringLiteral("a")), QStringLiteral("A"));
}

TEST_F(EpgNotifierTest, StalledDownloadEndsWhileOthersComplete)
{
    notifier->setDownloadIdleTimeout(300ms);
    // Repeated so that the body is much longer than the 50 bytes sent before the stall; the idle
    // timeout of 300 ms then ends it.
    server.on(QStringLiteral("/stall"),
              ScriptedResponse::text(guideXml({QStringLiteral("s")}, QStringLiteral("S")).repeated(20)).stallAfter(50));
    server.on(QStringLiteral("/ok"), ScriptedResponse::text(guideXml({QStringLiteral("ok")}, QStringLiteral("OK"))));
    runTask(notifier->refreshEpgSources({server.url(QStringLiteral("/stall")), server.url(QStringLiteral("/ok"))}));
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_TRUE(notifier->guide());
    EXPECT_EQ(notifier->guide()->map().size(), 1);
    EXPECT_EQ(titleOf(*notifier, QStringLiteral("ok")), QStringLiteral("OK"));
}

TEST_F(EpgNotifierTest, FailedCacheWriteKeepsGuideAndDate)
{
    // A date the clock here never gives, so any write by the notifier would show.
    settings.value = 7;
    // The folder does not exist, so the download succeeds and only the save fails.
    notifier = std::make_unique<EpgNotifier>(dir.filePath(QStringLiteral("missing/folder")), settings.settings(), clock);
    // Empty until the signal arrives, which keeps "not finished yet" apart from "finished and
    // failed".
    std::optional<bool> saved;
    QObject::connect(notifier.get(), &EpgNotifier::cacheSaveFinished, [&](bool ok) { saved = ok; });
    server.on(QStringLiteral("/g"), ScriptedResponse::text(guideXml({QStringLiteral("c")}, QStringLiteral("T"))));
    runTask(notifier->refreshEpgSources({server.url(QStringLiteral("/g"))}));
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    EXPECT_EQ(settings.value, 7);
    EXPECT_EQ(titleOf(*notifier, QStringLiteral("c")), QStringLiteral("T"));
}

TEST_F(EpgNotifierTest, NotifierDestroyedDuringARefresh)
{
    server.on(QStringLiteral("/slow"), ScriptedResponse::text(guideXml({QStringLiteral("c")}, QStringLiteral("T"))).delayed(200ms));
    notifier->refreshEpgSources({server.url(QStringLiteral("/slow"))}); // runs on by itself
    ASSERT_TRUE(notifier->isBusy());
    notifier.reset();
    // Confirms that the request did reach the server, so a download really was started before the
    // notifier went away.
    ASSERT_TRUE(server.waitForRequests(1));
    spinFor(500ms); // the download finishes into a notifier that no longer exists
    EXPECT_EQ(settings.writes, 0);
    EXPECT_FALSE(QFile::exists(cachePath()));
}

// A guide address against every way a server fails: the refresh ends within the deadlines,
// the log says what failed, the guide shown, the cache file and last_epg_update stay, and the
// UI thread turns. A guide is streamed, never held whole: a long body is read as far as the
// parser takes it.
TEST_F(EpgNotifierTest, HostileServersEndTheRefreshAndKeepTheGuide)
{
    writeCache(oneChannel(QStringLiteral("c"), QStringLiteral("cached")), kNow - 13 * kHour);
    const QByteArray cacheBefore = readFile(cachePath());
    // Loads the guide before the first fault, so that each refresh has something to keep.
    ASSERT_TRUE(runTask(notifier->loadEpgCache()));
    QStringList channels;
    for (int i = 0; i < 40; ++i)
        channels += QStringLiteral("ch%1").arg(i);
    // The same limits shape the server's replies and set the notifier's timeouts below, so the two
    // stay in step.
    const HostileLimits limits;
    // One notifier goes through all the faults in turn, so the guide has to survive each of them,
    // not just the first.
    for (const HostileReply &fault : hostileReplies(guideXml(channels, QStringLiteral("fresh")), limits)) {
        SCOPED_TRACE(fault.name);
        // Fault names contain spaces, which are replaced to form a path: "huge body" becomes
        // /huge_body.xml.
        const QString path = QStringLiteral("/%1.xml").arg(QString::fromLatin1(fault.name).replace(u' ', u'_'));
        server.on(path, fault.response);
        notifier->setDownloadIdleTimeout(limits.idle);
        notifier->setDownloadTotalTimeout(limits.total);
        const GuidePtr shown = notifier->guide();
        LogCapture log;
        // Hides the fixture's clock inside the loop. This one measures real elapsed time, while
        // the notifier goes on using the fixed one.
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        const qint64 stall = longestStallMs([&] {
            // The 20-second cap turns a refresh that hangs into a failed assertion instead of a
            // test that never ends.
            ended = tryRunTask(notifier->refreshEpgSources({server.url(path)}), 20s);
        });
        ASSERT_TRUE(ended) << "the refresh must end";
        // The notifier's own total timeout plus 2 seconds of slack for a slow machine.
        EXPECT_LT(clock.elapsed(), limits.total.count() + 2000);
        EXPECT_LT(stall, 400) << "the UI thread kept turning";
        EXPECT_FALSE(notifier->isBusy());
        EXPECT_EQ(notifier->guide(), shown);
        EXPECT_EQ(titleOf(*notifier, QStringLiteral("c")), QStringLiteral("cached"));
        const QStringList said = log.linesWith(QStringLiteral("❌ Echec EPG"));
        ASSERT_FALSE(said.isEmpty()) << log.lines().join(u'\n').toStdString();
        // A huge body must log a failure too, but the wording is left open, since it depends on
        // where the parser stops reading.
        if (std::string_view(fault.name) != "huge body")
            EXPECT_TRUE(namesFailure(said.join(u' '), fault));
    }
    // Waits once after all the faults, so a late save from any of them would still be caught by
    // the checks below.
    spinFor(100ms);
    EXPECT_EQ(readFile(cachePath()), cacheBefore);
    EXPECT_EQ(settings.value, kNow - 13 * kHour);
    EXPECT_EQ(settings.writes, 0);
}
