// The network speed test: its target, its arithmetic, and runs against loopback servers.
#include "core/settings/settingskeys.h"
#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/http/httpprofile.h"
#include "core/records/recordadapters.h"
#include "core/state/statecontainer.h"
#include "features/speedtest/speedtestcontroller.h"
#include "features/speedtest/speedtestplan.h"
#include "features/speedtest/speedtestsettings.h"

#include "support/loopbackhttpserver.h"
#include "support/testclock.h"
#include "support/testtls.h"
#include "support/waitfor.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The id also fills the second argument, as these tests tell items apart by their URL alone.
ContentItemPtr item(const QString &id, const QString &url)
{
    return std::make_shared<ContentItem>(id, id, std::nullopt, url);
}

} // namespace

TEST(SpeedTestPlan, TargetIsTheFirstHttpStreamElseTheCdn)
{
    // The time is passed in, so the speedtest parameter in the expected addresses can be written
    // out exactly.
    const qint64 now = 1768478400000;
    const QString cdn = QStringLiteral("speed.example.net");
    const QUrl cdnUrl(QStringLiteral("https://speed.example.net/__down?bytes=100000000"));

    const ContentList empty;
    // A missing list and an empty one must both lead to the CDN. The cast gives the two entries
    // one pointer type, without which the braced list would not compile.
    for (const ContentList *items : {static_cast<const ContentList *>(nullptr), &empty}) {
        const SpeedTestTarget t = speedTestTarget(items, now, cdn);
        EXPECT_EQ(t.url, cdnUrl);
        EXPECT_EQ(t.label, "CDN Cloudflare");
        EXPECT_FALSE(t.isServer);
    }
    EXPECT_TRUE(speedTestTarget(nullptr, now, QString()).url.isEmpty()) << "no CDN host: no target";

    const struct {
        ContentList items;
        const char *url;
    } cases[] = {
        // A local file first: the first http item is measured.
        {{item("a", "/home/u/films/a.mkv"), item("b", "http://srv.example/live/u/p/1.ts")},
         "http://srv.example/live/u/p/1.ts?speedtest=1768478400000"},
        // A query already there: the parameter joins it.
        {{item("a", "http://srv.example/get.php?stream=7")}, "http://srv.example/get.php?stream=7&speedtest=1768478400000"},
        // No http anywhere: the first item all the same.
        {{item("a", "/media/a.mkv"), item("b", "/media/b.mkv")}, "/media/a.mkv?speedtest=1768478400000"},
    };
    // The parameter is joined with "?" when the address has no query and with "&" when it has one,
    // and a plain file path gets it as well.
    for (const auto &c : cases) {
        const SpeedTestTarget t = speedTestTarget(&c.items, now, cdn);
        EXPECT_EQ(t.url.toString(), QString::fromUtf8(c.url));
        EXPECT_EQ(t.label, "IPTV SERVER");
        EXPECT_TRUE(t.isServer);
    }
    // Only a bare host will do, with a port allowed as in the fixture below: empty text, a scheme,
    // a path or a user part gives no address.
    for (const char *host : {"", "http://x", "x/y", "u@x"})
        EXPECT_FALSE(cdnTestUrl(QString::fromUtf8(host)).has_value()) << host;
}

TEST(SpeedTestPlan, RateAndVerdict)
{
    // Bytes become bits and mega is decimal: 12,500,000 × 8 is 100,000,000 bits, which over 10 s
    // makes 10 Mbps.
    EXPECT_DOUBLE_EQ(measuredRate(12'500'000, 10'000), 10.0);
    EXPECT_DOUBLE_EQ(measuredRate(100'000'000, 4'000), 200.0);
    // No elapsed time gives a rate of 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(measuredRate(5'000, 0), 0.0);

    // Each limit belongs to the band above it: 4.99 is still SD while 5.0 is already HD, and 15.0
    // and 40.0 work the same way. The colours are plain RGB values, which QColor takes as opaque.
    const struct {
        double mbps;
        const char *text;
        QColor colour;
    } cases[] = {
        {0.0, "⚠️ < 5 Mbps (SD OK)", QColor(0xF44336)},
        {4.99, "⚠️ < 5 Mbps (SD OK)", QColor(0xF44336)},
        {5.0, "✅ < 15 Mbps (HD OK)", QColor(0xFF9800)},
        {10.0, "✅ < 15 Mbps (HD OK)", QColor(0xFF9800)},
        {15.0, "🚀 < 40 Mbps (4K OK)", QColor(0x4CAF50)},
        {39.99, "🚀 < 40 Mbps (4K OK)", QColor(0x4CAF50)},
        {40.0, "⚡ > 40 Mbps (TOP)", QColor(0x448AFF)},
        {200.0, "⚡ > 40 Mbps (TOP)", QColor(0x448AFF)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(speedVerdict(c.mbps).text, QString::fromUtf8(c.text)) << c.mbps;
        EXPECT_EQ(speedVerdict(c.mbps).colour, c.colour) << c.mbps;
        // The colour can be asked for on its own, and both ways must agree or the gauge and its
        // verdict would differ.
        EXPECT_EQ(speedColour(c.mbps), c.colour) << c.mbps;
    }
}

namespace {

// A settingsBox for the CDN host, a content list, an HTTPS server for the CDN endpoint and a
// plain one for the user's streams, and a controller with short lengths whose client trusts
// the test authority.
struct SpeedTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const Result<TestTls> &tls = TestTls::instance();
        ASSERT_TRUE(tls.ok()) << tls.errorMessage().toStdString();
        // The server needs the certificate and key, so it can be made only after the TLS check
        // above has passed.
        cdn = std::make_unique<LoopbackHttpServer>(LoopbackHttpServer::TlsIdentity{tls->serverCertificate, tls->serverKey});
        client.reset(createHttpClient(HttpProfile::Streams, nullptr, {tls->authority}));
        store = std::make_unique<BoxStore>();
        store->initialise(dir.path());
        ASSERT_TRUE(registerRecordAdapters(*store).ok());
        ASSERT_TRUE(store->open(BoxNames::settings).ok());
        ASSERT_TRUE(store->open(BoxNames::channels).ok());
        container = std::make_unique<StateContainer>();
        // The container gets a plain pointer to the store, and the controller below one to the
        // container, so whatever is created later must be destroyed earlier.
        container->setBoxStore(store.get());
        (void)store->box(BoxNames::settings).value()->put(SettingsKeys::speedTestHost.name, cdn->hostAndPort());
        controller = std::make_unique<SpeedTestController>(container.get(), nullptr);
        controller->setClient(client.get());
        // The first value is the time limit of a measurement, so a run that never ends by itself
        // is over after about 1.5 s.
        controller->setTiming({1500ms, 2000ms, 300ms});
        controller->setClock(&clock);
        // Notes the status text at each change signal, so tests can check passing messages and not
        // just the last one. The same text may appear several times in a row.
        QObject::connect(controller.get(), &SpeedTestController::changed, [this] {
            statuses << controller->statusText();
        });
    }
    void TearDown() override
    {
        // Reverse order of creation: the controller goes while its container, the store and the
        // status list its signal writes to are all still alive.
        controller.reset();
        container.reset();
        store.reset();
    }

    void setContent(ContentList items)
    {
        // Publishes a finished list straight into the provider, so a run finds its target without
        // any catalogue being loaded.
        container->get(contentListProvider).publish(ContentListState::data(std::move(items)));
    }
    bool finished() const { return !controller->testing(); }

    // Declared first and so destroyed last: the folder is removed only after the store that works
    // in it is gone.
    QTemporaryDir dir;
    TestClock clock;
    LoopbackHttpServer streams;
    std::unique_ptr<LoopbackHttpServer> cdn;
    std::unique_ptr<QNetworkAccessManager> client;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;
    std::unique_ptr<SpeedTestController> controller;
    QStringList statuses;
};

} // namespace

TEST_F(SpeedTest, WithoutContentItMeasuresTheCdnToTheEndOfTheBody)
{
    // The body is 2,000,000 bytes although the request asks for 100,000,000, so the run has to
    // finish at the end of the body and not at an expected size.
    cdn->on("/__down", ScriptedResponse::text(QByteArray(2'000'000, 'x'), 200, "application/octet-stream"));
    runTask(controller->runSpeedTest(), 20s);

    ASSERT_TRUE(cdn->waitForRequests(1));
    EXPECT_EQ(cdn->lastRequest().query, "bytes=100000000");
    EXPECT_EQ(cdn->lastRequest().header("User-Agent"), StreamUserAgent);
    // Fatal, because the next lines index into the list.
    ASSERT_GE(statuses.size(), 2);
    EXPECT_EQ(statuses[0], "CHARGEMENT...");
    EXPECT_EQ(statuses[1], "Connexion: CDN Cloudflare...");
    EXPECT_FALSE(controller->testing());
    EXPECT_GT(controller->mbps(), 0.0);
    EXPECT_EQ(controller->gaugeProgress(), 1.0);
    EXPECT_EQ(controller->ringValue(), 1.0);
    EXPECT_EQ(controller->statusText(), "Test Terminé");
    // The speed of a loopback transfer can't be predicted, so the verdict is worked out again from
    // the measured rate instead of being written down.
    EXPECT_EQ(controller->verdictText(), speedVerdict(controller->mbps()).text);
    EXPECT_EQ(controller->statusColour(), speedVerdict(controller->mbps()).colour);
    EXPECT_TRUE(statuses.filter(QStringLiteral("Mesure en cours (")).size() >= 1);
}

TEST_F(SpeedTest, AServerThatStopsSendingIsEndedByTheTimeLimit)
{
    setContent({item("a", streams.url("/live/u/p/1.ts"))});
    // The body has no announced length and stops after 250,000 bytes with the connection open. The
    // client sees neither an end nor an error, so only the time limit can finish the run.
    streams.on("/live/u/p/1.ts", ScriptedResponse::text(QByteArray(1'000'000, 'x')).closeDelimited().stallAfter(250'000));
    runTask(controller->runSpeedTest(), 20s);

    EXPECT_FALSE(controller->testing());
    EXPECT_EQ(controller->targetLabel(), "IPTV SERVER");
    EXPECT_EQ(controller->statusText(), "Test Terminé");
    // 250,000 bytes over about 1.5 s: about 1.3 Mbps, SD.
    EXPECT_GT(controller->mbps(), 0.5);
    // The bounds leave room for a slow machine: those 2,000,000 bits would read as 2.0 Mbps over 1
    // s and as 0.5 Mbps over 4 s.
    EXPECT_LT(controller->mbps(), 2.0);
    EXPECT_EQ(controller->verdictText(), "⚠️ < 5 Mbps (SD OK)");
    EXPECT_TRUE(waitFor([&] { return streams.openConnectionCount() == 0; }))
        << "the request is aborted when the time is up";
    const QString query = streams.lastRequest().query;
    // The parameter comes from the injected clock, which still reads the same after the run, so
    // the value can be compared exactly.
    EXPECT_EQ(query, QStringLiteral("speedtest=%1").arg(clock.nowMs()));
}

TEST_F(SpeedTest, CancelStopsTheRequestAtOnceAndNothingComesLater)
{
    setContent({item("a", streams.url("/live/u/p/1.ts"))});
    // Throttled so that the body is still on its way when the first rate appears and the cancel
    // comes in the middle of a transfer.
    streams.on("/live/u/p/1.ts", ScriptedResponse::text(QByteArray(4'000'000, 'x')).closeDelimited().throttled(200'000));
    // start() is not waited for, unlike runTask, so the test can act while the measurement is
    // running.
    controller->start();
    ASSERT_TRUE(waitFor([&] { return controller->mbps() > 0.0; }));
    controller->cancelSpeedTest();
    EXPECT_FALSE(controller->testing()) << "the start button is back at once";
    // The rate and status are copied after the cancel and compared again after 1.8 s, longer than
    // the 1.5 s limit. A timer or reply left over from the run would have changed them by then.
    const double mbps = controller->mbps();
    const QString status = controller->statusText();
    EXPECT_TRUE(waitFor([&] { return streams.openConnectionCount() == 0; })) << "the request is aborted";
    spinFor(1800ms); // past the time limit
    // A cancelled run keeps the rate it had reached but gives no verdict on it.
    EXPECT_TRUE(controller->verdictText().isEmpty());
    EXPECT_EQ(controller->mbps(), mbps);
    EXPECT_EQ(controller->statusText(), status);
    EXPECT_FALSE(controller->showTarget()) << "a measured rate is shown instead of the target";

    // A new run after a cancel is independent of the old one.
    streams.on("/live/u/p/1.ts", ScriptedResponse::text(QByteArray(300'000, 'x')));
    runTask(controller->runSpeedTest(), 20s);
    EXPECT_EQ(controller->statusText(), "Test Terminé");
}

TEST_F(SpeedTest, AServerThatStopsSendingCanBeCancelled)
{
    setContent({item("a", streams.url("/live/u/p/1.ts"))});
    streams.on("/live/u/p/1.ts", ScriptedResponse::hang());
    // With limits of a minute, far beyond what the test waits for, only the cancel can end this
    // run.
    controller->setTiming({60s, 60s, 300ms});
    controller->start();
    // The request must have arrived first; otherwise the count of open connections could be zero
    // simply because none was ever made.
    ASSERT_TRUE(streams.waitForRequests(1));
    controller->cancelSpeedTest();
    EXPECT_FALSE(controller->testing());
    EXPECT_TRUE(waitFor([&] { return streams.openConnectionCount() == 0; }));
}

TEST_F(SpeedTest, ClosingThePageEndsTheMeasurement)
{
    setContent({item("a", streams.url("/live/u/p/1.ts"))});
    streams.on("/live/u/p/1.ts", ScriptedResponse::text(QByteArray(4'000'000, 'x')).closeDelimited().throttled(200'000));
    controller->start();
    ASSERT_TRUE(waitFor([&] { return controller->mbps() > 0.0; }));
    // Destroys the controller in the middle of a run, which must also close its connection.
    // TearDown resets it again, which does nothing on an empty pointer.
    controller.reset();
    EXPECT_TRUE(waitFor([&] { return streams.openConnectionCount() == 0; }));
    // Keeps the event loop turning so that a callback still aimed at the destroyed controller
    // would run here, inside the test.
    spinFor(200ms);
}

TEST_F(SpeedTest, FailuresSayWhichTargetFailed)
{
    // A server of the user's that refuses the connection: a second of "… Cloudflare..." while
    // still testing, then the server error and the try-again line.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Once the server is closed nobody listens there, so
    // a connection to it is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    setContent({item("a", QStringLiteral("http://127.0.0.1:%1/live/1.ts").arg(port))});
    controller->start();
    ASSERT_TRUE(waitFor([&] { return controller->statusText().endsWith(". Cloudflare..."); }));
    // The first error text is only a stage: the run still counts as testing until the shorter text
    // and the try-again line replace it.
    EXPECT_TRUE(controller->testing());
    EXPECT_EQ(controller->statusText(), "Échec connexion serveur IPTV. Cloudflare...");
    ASSERT_TRUE(waitFor([&] { return finished(); }));
    EXPECT_EQ(controller->statusText(), "Échec connexion serveur IPTV");
    EXPECT_EQ(controller->verdictText(), "Réessayer");
    EXPECT_EQ(controller->statusColour(), QColor(0xF44336));
    EXPECT_TRUE(controller->showTarget());
    // The passing message names the CDN, yet a failed server must not lead to a request there.
    EXPECT_EQ(cdn->requestCount(), 0) << "no other request is made";

    // The CDN failing (here: its certificate is not trusted by the application's own client).
    setContent({});
    controller->setClient(nullptr);
    runTask(controller->runSpeedTest(), 20s);
    EXPECT_EQ(controller->statusText(), "Erreur");
    // A CDN failure leaves the verdict empty, while a failing server of the user's puts
    // "Réessayer" there.
    EXPECT_TRUE(controller->verdictText().isEmpty());
    EXPECT_EQ(controller->targetLabel(), "CDN Cloudflare");
    EXPECT_TRUE(controller->showTarget());

    // No content and no CDN host: nothing to measure, and the page says so.
    (void)store->box(BoxNames::settings).value()->put(SettingsKeys::speedTestHost.name, QString());
    // The same controller is used again, so the host must be read from the settings at each run
    // for the emptied value to count.
    runTask(controller->runSpeedTest(), 20s);
    EXPECT_FALSE(controller->testing());
    EXPECT_EQ(controller->statusText(), "Aucune cible de test : pas de contenu ni de serveur de test configuré");
}

TEST_F(SpeedTest, TheMeasuredAddressIsNeverShownNorLogged)
{
    // The message handler is a plain function pointer, so its lambda can't capture anything; a
    // static list is reachable without a capture. It is cleared because it outlives a single run
    // of the test.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        logged << m;
    });
    const QString secret = QStringLiteral("/live/SECRETUSER/SECRETPASS/9.ts");
    setContent({item("a", streams.url(secret))});
    // The first run is cut off after 50,000 of 100,000 bytes and the second completes, so the
    // messages of both a failure and a success are collected.
    streams.on(secret, ScriptedResponse::text(QByteArray(100'000, 'x')).resetAfter(50'000));
    runTask(controller->runSpeedTest(), 20s);
    streams.on(secret, ScriptedResponse::text(QByteArray(100'000, 'x')));
    runTask(controller->runSpeedTest(), 20s);
    // Put back before the first fatal assertion, so that an early return can't leave the test's
    // handler installed.
    qInstallMessageHandler(previous);

    ASSERT_GE(streams.requestCount(), 2);
    // Without any logged line the loop below would pass without having checked anything.
    ASSERT_FALSE(logged.isEmpty());
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET")) || line.contains(QStringLiteral("127.0.0.1")))
            << line.toStdString();
    // The status texts gathered since SetUp get the same check: neither the path's marker nor the
    // server's host may appear on the page.
    for (const QString &status : statuses)
        EXPECT_FALSE(status.contains(QStringLiteral("SECRET")) || status.contains(QStringLiteral("127.0.0.1")))
            << status.toStdString();
}
