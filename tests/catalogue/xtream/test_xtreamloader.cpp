/*
 * Loads whole catalogues from a fake panel server and checks what comes out: item order, groups,
 * ids and URLs, the requests that were sent, and the memory held on the way. The fixture owns the
 * server. A test scripts replies by action name or changes server settings, then takes the account
 * from the server and runs the load to its end under a time limit. The replies cover broken, cut,
 * stalled and refused lists, so the tests pin down which failures cost a few items or names and
 * which fail the load. The last two tests send long generated film lists, first counting reply
 * bytes through a tally, then reading the process's own resident memory.
 */
#include "catalogue/xtream/xtreamcatalogueloader.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpprofile.h"

#include "support/fakextreamserver.h"
#include "support/waitfor.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Reads the credentials at the moment of the call, so a test that changes them on the server must
// do so before asking for the account.
XtreamAccount accountOf(const FakeXtreamServer &server)
{
    return XtreamAccount{server.host(), server.user(), server.pass()};
}

// The outcome of one load. Both helpers treat a failed load as an empty one, so a count of 0 alone
// does not tell "no such items" from "the load failed"; tests assert items.ok() first.
struct Loaded {
    Result<ContentList> items;
    QStringList names() const
    {
        QStringList out;
        if (items)
            for (const ContentItemPtr &item : *items)
                out << item->name;
        return out;
    }
    int count(const QString &type) const
    {
        int n = 0;
        // The comparison yields a bool, so each matching item adds 1 and any other adds 0.
        if (items)
            for (const ContentItemPtr &item : *items)
                n += item->type() == type;
        return n;
    }
};

// Blocks until the load ends, with 20 s as the limit. The fixed "p1" comes back as the prefix of
// the item ids, as in "p1_10000".
Loaded load(const XtreamAccount &account, HttpOptions options = httpProfileOptions(HttpProfile::Catalogue))
{
    return Loaded{runTask(loadXtreamCatalogue(account, QStringLiteral("p1"), options), 20s)};
}

// A port on which nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. The number has to be read before close(), because a
    // server that no longer listens reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class XtreamLoader : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so scripted replies do not carry over between
    // tests. Within one test they stay until replaced or reset.
    FakeXtreamServer server;
};

} // namespace

TEST_F(XtreamLoader, LoadsARecordedPanelInKindOrderWithPlayableUrls)
{
    const Loaded loaded = load(accountOf(server));
    ASSERT_TRUE(loaded.items.ok()) << loaded.items.errorMessage().toStdString();
    const ContentList &items = *loaded.items;
    // Ten items of each kind: live at 0 to 9, films at 10 to 19, series at 20 to 29. This is an
    // assertion because the fixed indexes below would run past the end of a shorter list.
    ASSERT_EQ(items.size(), 30u);
    EXPECT_EQ(items[0]->type(), "live");
    EXPECT_EQ(items[10]->type(), "movie");
    EXPECT_EQ(items[20]->type(), "series");
    EXPECT_EQ(items[0]->group, "News");
    EXPECT_EQ(items[10]->group, "Action");
    // The path is kind, user, password, then stream id with the container extension. "demo" and
    // "s3cret" are the credentials the server starts with, so changing those defaults breaks this
    // line.
    EXPECT_EQ(items[10]->url, server.host() + "/movie/demo/s3cret/20000.avi");
    EXPECT_EQ(items[29]->group, "Policier");
    EXPECT_EQ(items[0]->extra.text(u"account_host"), server.host());

    // The URLs the items carry are accepted by the panel.
    for (const ContentItemPtr &item : {items[0], items[10]}) {
        const Result<HttpResponse> stream = runTask(httpGet(HttpProfile::Streams, QUrl(item->url)));
        ASSERT_TRUE(stream.ok());
        EXPECT_EQ(stream->status, 200) << item->url.toStdString();
    }
}

TEST_F(XtreamLoader, CategoriesFirstThenStreamsEachThreeAtOnceWithTheCatalogueHeaders)
{
    // The live categories never come: if the requests went one by one, the other two would
    // wait for that request's time-out.
    server.answer(QStringLiteral("get_live_categories"), ScriptedResponse::hang());
    HttpOptions options = httpProfileOptions(HttpProfile::Catalogue);
    // Must stay longer than the 1 s wait below. All three category requests then have to be seen
    // while the hanging one is still open, which requests sent one after another could not manage.
    options.idleTimeout = 1500ms;
    // The task is kept unawaited while the requests are counted, so the load has to start sending
    // before anything runs it to completion.
    auto task = loadXtreamCatalogue(accountOf(server), QStringLiteral("p1"), options);
    ASSERT_TRUE(server.http().waitForRequests(3, 1s, QStringLiteral("/player_api.php")));
    const Loaded loaded{runTask(std::move(task), 20s)};
    ASSERT_TRUE(loaded.items.ok());
    EXPECT_EQ(loaded.items->front()->group, "TV"); // no live categories arrived

    const QList<RecordedRequest> requests = server.apiRequests();
    // Three category requests and three stream requests. The count also shows that the timed-out
    // category request was not sent again.
    ASSERT_EQ(requests.size(), 6);
    QStringList actions;
    for (const RecordedRequest &r : requests) {
        actions << r.queryItem(QStringLiteral("action"));
        EXPECT_EQ(r.header("User-Agent"), "ZUZI Dederari Doz");
        EXPECT_EQ(r.header("Accept"), "*/*");
    }
    // Requests of one phase go out together, so they may arrive in any order.
    QStringList categories = actions.mid(0, 3);
    // Cutting the list after three entries is what checks the phases: a stream request that
    // arrived before the last category request would land in the wrong half, and sorting within
    // the halves would not hide it.
    QStringList streams = actions.mid(3);
    categories.sort();
    streams.sort();
    EXPECT_EQ(categories.join(u','), "get_live_categories,get_series_categories,get_vod_categories");
    EXPECT_EQ(streams.join(u','), "get_live_streams,get_series,get_vod_streams");
}

TEST_F(XtreamLoader, IdsAsNumbersOrTextsGiveTheSameCatalogue)
{
    QStringList reference;
    for (auto style : {FakeXtreamServer::IdStyle::Numbers, FakeXtreamServer::IdStyle::Texts}) {
        server.setIdStyle(style);
        const Loaded loaded = load(accountOf(server));
        ASSERT_TRUE(loaded.items.ok());
        QStringList shape;
        for (const ContentItemPtr &item : *loaded.items)
            shape << item->id + u'|' + item->group.value_or(QString()) + u'|' + item->url;
        // The first style fills the reference and the second is compared with it, entry by entry
        // and in order.
        if (reference.isEmpty())
            reference = shape;
        else
            EXPECT_EQ(shape, reference);
    }
    EXPECT_EQ(reference.size(), 30);
    // Id, group and URL joined by bars: source id "p1", an underscore, stream id 10000, then the
    // group "News".
    EXPECT_TRUE(reference.first().startsWith(u"p1_10000|News|"));
}

TEST_F(XtreamLoader, NullEpgChannelIdsGiveNoGuideId)
{
    server.setNullEpgChannelIds(true);
    const Loaded loaded = load(accountOf(server));
    ASSERT_TRUE(loaded.items.ok());
    // Guards the loop below, which would pass without checking a single channel if the live list
    // were empty.
    ASSERT_EQ(loaded.count(QStringLiteral("live")), 10);
    for (const ContentItemPtr &item : *loaded.items)
        EXPECT_FALSE(item->epgId.has_value()) << item->name.toStdString();
}

TEST_F(XtreamLoader, FailedCategoriesOnlyCostTheGroupNames)
{
    // Three ways to end up without names: a page that is not JSON despite status 200, an error
    // status, and a valid but empty list. The load must treat them alike.
    server.answer(QStringLiteral("get_live_categories"), FakeXtreamServer::htmlPage(200));
    server.answer(QStringLiteral("get_vod_categories"), FakeXtreamServer::htmlPage(404, "Not Found"));
    server.answer(QStringLiteral("get_series_categories"), ScriptedResponse::json("[]"));
    const Loaded loaded = load(accountOf(server));
    ASSERT_TRUE(loaded.items.ok());
    ASSERT_EQ(loaded.items->size(), 30u);
    // Each kind has its own fallback group, so a mix-up between kinds would show here.
    EXPECT_EQ(loaded.items->at(0)->group, "TV");
    EXPECT_EQ(loaded.items->at(10)->group, "VOD");
    EXPECT_EQ(loaded.items->at(20)->group, "Séries");
}

TEST_F(XtreamLoader, OneBrokenStreamListLeavesTheOthers)
{
    // The first two replies arrive complete but are not lists, the third has an error status, and
    // the last two break off partway through a real recorded list.
    const struct {
        const char *name;
        ScriptedResponse reply;
    } cases[] = {
        {"object instead of list", ScriptedResponse::json(R"({"error":"no series"})")},
        {"HTML page with 200", FakeXtreamServer::htmlPage(200)},
        {"404 page", FakeXtreamServer::htmlPage(404, "Not Found")},
        {"reset mid-body", ScriptedResponse::json(FakeXtreamServer::recorded("iptvnator_minimal_get_series.json")).resetAfter(300)},
        {"truncated body", ScriptedResponse::json(FakeXtreamServer::recorded("iptvnator_minimal_get_series.json")).closeAfter(300)},
    };
    for (const auto &c : cases) {
        // Clears the previous case's reply, so that each case differs from the normal panel in
        // get_series alone.
        server.resetAnswers();
        server.answer(QStringLiteral("get_series"), c.reply);
        const Loaded loaded = load(accountOf(server));
        ASSERT_TRUE(loaded.items.ok()) << c.name;
        EXPECT_EQ(loaded.count(QStringLiteral("live")), 10) << c.name;
        EXPECT_EQ(loaded.count(QStringLiteral("movie")), 10) << c.name;
        // Zero rather than "fewer than ten": entries that did arrive before the break must not
        // turn into items.
        EXPECT_EQ(loaded.count(QStringLiteral("series")), 0) << c.name;
    }
}

// Lists of several megabytes arrive in many pieces; every piece lands once, in order, and a
// list cut short after a few of them is no list at all.
TEST_F(XtreamLoader, ALongListArrivesWholeAndInOrderOrNotAtAll)
{
    constexpr int channels = 30'000; // ~3.5 MB of JSON
    QByteArray live = "[";
    for (int i = 0; i < channels; ++i) {
        if (i)
            live += ',';
        // The index i is part of the name, so a lost, repeated or swapped piece shows as a wrong
        // name at a known position. The ids run from 100000 in the same order.
        live += R"({"num":)" + QByteArray::number(i + 1) + R"(,"name":"Chaîne )" + QByteArray::number(i)
                + R"( )" + QByteArray(60, 'x') + R"(","stream_type":"live","stream_id":)"
                + QByteArray::number(100000 + i) + R"(,"stream_icon":"http://logos.example/)"
                + QByteArray::number(i) + R"(.png","epg_channel_id":"ch.fr","category_id":"1"})";
    }
    live += "]";
    // Above 3 MiB the body takes more than 48 chunks of 64 KiB, so the test cannot shrink
    // unnoticed to a list that fits in a few pieces.
    ASSERT_GT(live.size(), 3 << 20);

    server.answer(QStringLiteral("get_live_streams"), ScriptedResponse::json(live).chunked(64 * 1024));
    Loaded loaded = load(accountOf(server));
    ASSERT_TRUE(loaded.items.ok()) << loaded.items.errorMessage().toStdString();
    // Live items come first in the catalogue, so position i in the names is channel i of the list.
    const QStringList names = loaded.names();
    ASSERT_EQ(loaded.count(QStringLiteral("live")), channels);
    // The start, the middle and the very end. The " x" after the number matters: "Chaîne 1" alone
    // would also match channel 10.
    for (int i : {0, 1, channels / 2, channels - 1})
        EXPECT_TRUE(names.at(i).startsWith(QStringLiteral("Chaîne %1 x").arg(i))) << names.at(i).toStdString();

    // Only the last 1000 bytes, a few channels' worth, are missing. Nearly 30,000 entries arrive
    // intact, and the count must still be 0.
    server.answer(QStringLiteral("get_live_streams"), ScriptedResponse::json(live).closeAfter(live.size() - 1000));
    loaded = load(accountOf(server));
    ASSERT_TRUE(loaded.items.ok());
    EXPECT_EQ(loaded.count(QStringLiteral("live")), 0);
    EXPECT_EQ(loaded.count(QStringLiteral("movie")), 10);
}

TEST_F(XtreamLoader, AStalledListTimesOutAndTheRestLoads)
{
    server.answer(QStringLiteral("get_vod_streams"),
                  ScriptedResponse::json(FakeXtreamServer::recorded("iptvnator_minimal_get_vod_streams.json")).stallAfter(200));
    HttpOptions options = httpProfileOptions(HttpProfile::Catalogue);
    // The stalled reply ends only by this time-out, so it is set far below the 20 s limit in
    // load().
    options.idleTimeout = 500ms;
    const Loaded loaded = load(accountOf(server), options);
    ASSERT_TRUE(loaded.items.ok());
    EXPECT_EQ(loaded.count(QStringLiteral("live")), 10);
    EXPECT_EQ(loaded.count(QStringLiteral("movie")), 0);
    EXPECT_EQ(loaded.count(QStringLiteral("series")), 10);
}

TEST_F(XtreamLoader, ALoadWithNoUsableStreamListFails)
{
    HttpOptions options = httpProfileOptions(HttpProfile::Catalogue);
    // Keeps the case of the hanging server short; the other cases answer or fail without waiting
    // for it.
    options.idleTimeout = 500ms;

    server.answerAll(FakeXtreamServer::htmlPage(502, "Bad Gateway"));
    Loaded loaded = load(accountOf(server), options);
    EXPECT_FALSE(loaded.items.ok());

    // A 200 status is not enough: with no list that parses, the load fails instead of returning an
    // empty catalogue.
    server.answerAll(FakeXtreamServer::htmlPage(200, "Maintenance"));
    loaded = load(accountOf(server), options);
    EXPECT_FALSE(loaded.items.ok());

    server.answerAll(ScriptedResponse::hang());
    loaded = load(accountOf(server), options);
    EXPECT_FALSE(loaded.items.ok());

    // Removes the hanging replies, so that the server's own check of the credentials answers the
    // next loads.
    server.resetAnswers();
    const XtreamAccount wrong{server.host(), server.user(), QStringLiteral("not-the-password")};
    loaded = load(wrong, options);
    ASSERT_FALSE(loaded.items.ok());
    EXPECT_TRUE(loaded.items.errorMessage().contains(u"Identifiants refusés")) << loaded.items.errorMessage().toStdString();
    // An error message must not contain the password. The same rule is checked below for a refusal
    // by status and for a server that cannot be reached.
    EXPECT_FALSE(loaded.items.errorMessage().contains(wrong.pass));

    // The refusal now comes as an HTTP status. Only the failure and the absent password are
    // required here, not the wording.
    server.setRefusalStatus(403);
    loaded = load(wrong, options);
    ASSERT_FALSE(loaded.items.ok());
    EXPECT_FALSE(loaded.items.errorMessage().contains(wrong.pass)) << loaded.items.errorMessage().toStdString();

    const XtreamAccount down{QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), QStringLiteral("u"),
                             QStringLiteral("secret-pass")};
    loaded = load(down, options);
    ASSERT_FALSE(loaded.items.ok());
    EXPECT_FALSE(loaded.items.errorMessage().contains(down.pass)) << loaded.items.errorMessage().toStdString();
}

TEST_F(XtreamLoader, CredentialsWithUrlCharactersReachThePanelIntact)
{
    // Each special character means something in a URL: "#" starts the fragment, "?" the query, "/"
    // splits the path, "&" splits parameters and "+" can be read as a space. Left unescaped, the
    // end of the password would even add a second action parameter.
    server.setCredentials(QStringLiteral("jo&an+na"), QStringLiteral("p@ss/w#rd é?x=1&action=get_series"));
    const Loaded loaded = load(accountOf(server));
    ASSERT_TRUE(loaded.items.ok()) << loaded.items.errorMessage().toStdString();
    ASSERT_EQ(loaded.items->size(), 30u);
    // The item keeps the password as typed, not in its escaped form.
    EXPECT_EQ(loaded.items->front()->extra.text(u"account_pass"), server.pass());
    for (const RecordedRequest &r : server.apiRequests())
        EXPECT_FALSE(QString::fromUtf8(r.target).contains(u"w#rd")) << r.target.toStdString();

    // The API takes the credentials in the query, but stream URLs carry them in the path, where
    // other characters need escaping. A 200 shows that the panel decoded them back to the same
    // values.
    const Result<HttpResponse> stream = runTask(httpGet(HttpProfile::Streams, QUrl(loaded.items->front()->url)));
    ASSERT_TRUE(stream.ok());
    EXPECT_EQ(stream->status, 200) << loaded.items->front()->url.toStdString();
}

namespace {

// A stream list of about `bytes` bytes: films as panels describe them, with a long text each
// under `bulkKey` (the plot, kept with the item, or a field the catalogue does not keep).
QByteArray filmList(qint64 bytes, int firstId, const QByteArray &bulkKey = "plot")
{
    const QByteArray bulk(600, 'p');
    QByteArray out;
    out.reserve(bytes + 1024);
    out += '[';
    // The size is tested before each entry is added, so the result ends at or slightly above the
    // requested size. One entry stays under 1 KB with the keys used here, which the extra 1024
    // bytes reserved above cover without a reallocation.
    for (int i = 0; out.size() < bytes; ++i) {
        if (i)
            out += ',';
        const QByteArray id = QByteArray::number(firstId + i);
        // The id is written as both stream_id and series_id, so the same generator can serve the
        // live, film and series actions.
        out += R"({"num":)" + QByteArray::number(i + 1) + R"(,"name":"Film )" + id
               + R"(","stream_type":"movie","stream_id":)" + id + R"(,"series_id":)" + id + R"(,")" + bulkKey
               + R"(":")" + bulk
               + R"(","category_id":"1","container_extension":"mkv"})";
    }
    return out + ']';
}

// Resident memory figures of this process (Linux), in bytes: now, and the peak since the
// last reset.
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line looks like "VmRSS: 2048 kB". The colon in the prefix keeps a longer field name from
    // matching, the first word after it is the number, and the factor 1024 makes it 2097152 bytes.
    // A missing field gives -1, like a missing file.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// On Linux, writing "5" to clear_refs sets the peak resident size (VmHWM) back to the current one.
// QFile buffers the byte and writes it out when refs is destroyed on return, so the reset is done
// before a caller reads the peak.
bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

// Three long lists, sent with a length or chunked: the load gathers, parses and frees them one
// at a time, so it never holds more than the longest body, and holds nothing once done.
TEST_F(XtreamLoader, ALoadHoldsOneListBodyAtATime)
{
    // The longest body is neither first nor last, and the three add up to about 22 MiB, well apart
    // from the 9 MiB of the longest.
    const QByteArray live = filmList(6 << 20, 100000);
    const QByteArray films = filmList(9 << 20, 200000);
    const QByteArray series = filmList(7 << 20, 300000);
    const qint64 sum = live.size() + films.size() + series.size();
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        const auto reply = [&](const QByteArray &body) {
            ScriptedResponse r = ScriptedResponse::json(body);
            return chunked ? r.chunked(256 * 1024) : r;
        };
        server.answer(QStringLiteral("get_live_streams"), reply(live));
        server.answer(QStringLiteral("get_vod_streams"), reply(films));
        server.answer(QStringLiteral("get_series"), reply(series));
        // A new tally for each pass, since a peak left from the first pass would blur the limits
        // of the second. It must outlive the load that writes to it.
        ReplyBodyTally tally;
        const Result<ContentList> items = runTask(
            loadXtreamCatalogue(accountOf(server), QStringLiteral("p1"), httpProfileOptions(HttpProfile::Catalogue), &tally),
            60s);
        ASSERT_TRUE(items.ok()) << items.errorMessage().toStdString();
        // The "num" key occurs once per entry and the filler text is a run of one letter, so
        // counting the key counts the entries.
        EXPECT_EQ(items->size(), size_t(live.count("\"num\":") + films.count("\"num\":") + series.count("\"num\":")));
        EXPECT_EQ(tally.held(), 0) << "every body is let go";
        // Without this lower bound, a tally that was never fed would satisfy both upper limits
        // with a peak of 0.
        EXPECT_GE(tally.peak(), films.size()) << "the tally saw the longest body";
        // A body with a length is set aside once; one without grows by doubling at worst.
        EXPECT_LE(tally.peak(), chunked ? 2 * films.size() : films.size() + 4096);
        // Even the looser chunked limit, twice 9 MiB, is 18 MiB and so below the 22 MiB of all
        // three bodies held together.
        EXPECT_LT(tally.peak(), sum);
    }
}

// The same, measured as the process's resident memory: three 60 MB lists, read from files by the
// server so that only the load's own memory shows, their bulk in a field the catalogue does not
// keep so that the bodies, not the items, dominate. What the load uses beyond the items it
// keeps stays far under the three bodies together.
TEST_F(XtreamLoader, PeakMemoryOfALoadStaysNearOneBody)
{
    if (!resetPeakResident() || statusKb("VmHWM") < 0)
        GTEST_SKIP() << "no resident-memory figures on this system";
    QTemporaryDir folder;
    qint64 sum = 0;
    qint64 largest = 0;
    qsizetype entries = 0;
    // The first ids lie 200,000 apart. A 60 MiB list holds roughly 83,000 entries, so the id
    // ranges do not overlap.
    const struct {
        const char *action;
        int firstId;
    } lists[] = {{"get_live_streams", 100000}, {"get_vod_streams", 300000}, {"get_series", 500000}};
    for (const auto &list : lists) {
        const QString path = folder.filePath(QString::fromLatin1(list.action));
        {
            // The inner block frees the body and closes the file before the next list is built, so
            // none of these buffers is still held when the baseline is taken.
            const QByteArray body = filmList(60 << 20, list.firstId, "x_notes");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(body), body.size());
            sum += body.size();
            entries += body.count("\"num\":");
            largest = std::max<qint64>(largest, body.size());
        }
        // The server reads the reply from this path, so the temporary folder has to live until the
        // load is over; its destructor deletes the files.
        server.answer(QString::fromLatin1(list.action), ScriptedResponse::file(path, "application/json"));
    }

    // Building the lists raised the peak by at least one whole body. Without a second reset here,
    // that peak would be charged to the load.
    ASSERT_TRUE(resetPeakResident());
    const qint64 before = statusKb("VmRSS");
    Result<ContentList> items = runTask(loadXtreamCatalogue(accountOf(server), QStringLiteral("p1")), 120s);
    const qint64 peak = statusKb("VmHWM");
    // Read while the items are still alive, so this figure includes what the catalogue itself
    // occupies.
    const qint64 kept = statusKb("VmRSS");
    ASSERT_TRUE(items.ok()) << items.errorMessage().toStdString();
    EXPECT_EQ(items->size(), size_t(entries));
    // Takes the larger baseline, so that neither the kept items nor memory in use beforehand
    // counts as transient. With 100 MiB before, a peak of 300 and 150 kept, the result is 150 MiB.
    // The three bodies come to about 180 MiB, which puts the limit below near 162.
    const qint64 transient = peak - std::max(kept, before);
    std::cout << "[ figures ] three bodies " << sum / (1 << 20) << " MiB; resident before " << before / (1 << 20)
              << " MiB, peak " << peak / (1 << 20) << " MiB, after " << kept / (1 << 20) << " MiB (items kept "
              << (kept - before) / (1 << 20) << " MiB, peak beyond them " << transient / (1 << 20) << " MiB)\n";
    // One body and the parser's document of it come to about 0.8 of the three bodies here;
    // the three bodies held at once came to more than all three (1.15).
    EXPECT_LT(transient, sum * 9 / 10) << "more than one body at a time";
}
