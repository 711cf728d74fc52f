/*
 * Checks how a panel's time zone is read from its account information and how XtreamServerZones
 * remembers it. The reading is tested on plain bytes; the remembering is tested against fake
 * panels by counting the requests they receive. The answer of knownZoneOf has two layers: the
 * outer one is unset until the panel has given a usable reply, the inner one is empty when that
 * reply named no zone. The last two tests cover a reply that arrives after the object is gone and
 * panels that fail in many ways.
 */
#include "catalogue/xtream/xtreamserverzones.h"

#include "support/fakextreamserver.h"
#include "support/hostilereplies.h"
#include "support/logcapture.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

TEST(XtreamServerZones, TheZoneAnAccountInformationNames)
{
    // A byte-order mark, blanks before the object and blanks around the name are dropped. A name
    // that is no known zone, an empty one and a number all give no zone rather than a default.
    const struct {
        const char *json;
        const char *zone; // nullptr: none
    } cases[] = {
        {R"({"user_info":{"auth":1},"server_info":{"timezone":"America/New_York"}})", "America/New_York"},
        {R"({"server_info":{"timezone":"UTC"}})", "UTC"},
        {"\xEF\xBB\xBF  {\"server_info\":{\"timezone\":\" Europe/Paris \"}}", "Europe/Paris"},
        {R"({"server_info":{"timezone":"Mars/Olympus_Mons"}})", nullptr},
        {R"({"server_info":{"timezone":""}})", nullptr},
        {R"({"server_info":{"timezone":3600}})", nullptr},
        {R"({"server_info":{}})", nullptr},
        {R"({"user_info":{"auth":0}})", nullptr},
        {R"([])", nullptr},
        {"<html>Forbidden</html>", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QTimeZone> zone = zoneOfAccountInfo(QByteArray(c.json));
        if (c.zone) {
            ASSERT_TRUE(zone) << c.json;
            EXPECT_EQ(zone->id(), QByteArray(c.zone)) << c.json;
        } else {
            EXPECT_FALSE(zone) << c.json;
        }
    }
}

TEST(XtreamServerZones, OneRequestPerAccountForTheRun)
{
    FakeXtreamServer panel;
    panel.setTimeZone(QStringLiteral("Asia/Tokyo"));
    FakeXtreamServer other(QStringLiteral("o"), QStringLiteral("p"));
    const XtreamAccount account{panel.host(), panel.user(), panel.pass()};
    XtreamServerZones zones;
    EXPECT_FALSE(zones.knownZoneOf(account));

    // Two callers at once share one request.
    zones.prefetch(account);
    // The request of prefetch is still open when zoneOf asks, and the count of 1 below shows that
    // it joined that request.
    const std::optional<QTimeZone> zone = runTask(zones.zoneOf(account));
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->id(), "Asia/Tokyo");
    // An empty action name stands for the account information, which is requested without an
    // "action" parameter, as the query check below confirms.
    EXPECT_EQ(panel.apiCount(QString()), 1);
    EXPECT_EQ(panel.apiRequests(QString()).front().header("User-Agent"), "okhttp/4.9.1");
    EXPECT_FALSE(panel.apiRequests(QString()).front().hasQueryItem(QStringLiteral("action")));
    ASSERT_TRUE(zones.knownZoneOf(account));
    // The first star takes the known answer, the second the zone inside it.
    EXPECT_EQ(**zones.knownZoneOf(account), *zone);

    // Known for the run: asked again, nothing is sent.
    EXPECT_EQ(runTask(zones.zoneOf(account)), zone);
    EXPECT_EQ(panel.apiCount(QString()), 1);

    // Another account of the same panel is its own question; so is another panel.
    EXPECT_EQ(runTask(zones.zoneOf(XtreamAccount{panel.host(), QStringLiteral("else"), panel.pass()})), std::nullopt);
    // Nothing has gone to the second panel yet, so the question about the unknown user went to the
    // first.
    EXPECT_EQ(other.apiCount(QString()), 0);
    EXPECT_EQ(runTask(zones.zoneOf(XtreamAccount{other.host(), other.user(), other.pass()}))->id(), "UTC");

    // A panel that fails is asked again next time; one that answers without a zone is not.
    FakeXtreamServer failing;
    const XtreamAccount down{failing.host(), failing.user(), failing.pass()};
    failing.answer(QString(), FakeXtreamServer::htmlPage(503));
    EXPECT_EQ(runTask(zones.zoneOf(down)), std::nullopt);
    EXPECT_FALSE(zones.knownZoneOf(down));
    failing.answer(QString(), ScriptedResponse::json(R"({"server_info":{}})"));
    EXPECT_EQ(runTask(zones.zoneOf(down)), std::nullopt);
    EXPECT_EQ(runTask(zones.zoneOf(down)), std::nullopt);
    // Three questions but two requests: the 503 was not kept, the reply without a zone was, and
    // the third question was answered from it.
    EXPECT_EQ(failing.apiCount(QString()), 2);
    // Known, although the answer is that there is no zone.
    EXPECT_TRUE(zones.knownZoneOf(down));
}

TEST(XtreamServerZones, AnswersGoNowhereOnceTheZonesAreGone)
{
    FakeXtreamServer panel;
    // The delay keeps the reply back until the zones have been deleted.
    panel.answer(QString(), ScriptedResponse::json(R"({"server_info":{"timezone":"UTC"}})").delayed(std::chrono::milliseconds(100)));
    auto zones = std::make_unique<XtreamServerZones>();
    QCoro::Task<std::optional<QTimeZone>> asked = zones->zoneOf(XtreamAccount{panel.host(), panel.user(), panel.pass()});
    // The request must have reached the panel before the reset, otherwise no reply would be under
    // way when the object goes.
    ASSERT_TRUE(panel.http().waitForRequests(1));
    zones.reset();
    // The caller still gets its answer; nothing touches the deleted object.
    EXPECT_EQ(runTask(std::move(asked))->id(), "UTC");
}

// The account information against every way a panel fails: the question ends within its
// deadline with no zone, the log says what failed, nothing is kept for the run (the panel is
// asked again next time), and the UI thread turns.
TEST(XtreamServerZones, HostilePanelsGiveNoZoneAndAreAskedAgain)
{
    const HostileLimits limits{500ms, 1200ms, 256 * 1024};
    // Starts from the options used by default and tightens only the limits, so each failure comes
    // within the test's time.
    const HttpOptions http = limits.applied(XtreamServerZones::defaultHttpOptions());
    FakeXtreamServer panel;
    panel.setTimeZone(QStringLiteral("Asia/Tokyo"));
    const XtreamAccount account{panel.host(), panel.user(), panel.pass()};
    const QByteArray good = R"({"user_info":{"auth":1},"server_info":{"timezone":"Asia/Tokyo"}})";
    for (const HostileReply &fault : hostileReplies(good, limits)) {
        SCOPED_TRACE(fault.name);
        // Fresh zones for each fault, so that an answer kept from the previous round cannot hide a
        // request.
        XtreamServerZones zones(http);
        panel.answer(QString(), fault.response);
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        // The outer layer tells whether the question ended within 10 seconds, the inner one
        // whether it found a zone. A hang and a plain "no zone" thus stay apart.
        std::optional<std::optional<QTimeZone>> zone;
        const qint64 stall = longestStallMs([&] { zone = tryRunTask(zones.zoneOf(account), 10s); });
        ASSERT_TRUE(zone.has_value()) << "the question must end";
        EXPECT_EQ(*zone, std::nullopt);
        // The slack of 1500 ms on top of the total limit allows for a slow test machine.
        EXPECT_LT(clock.elapsed(), limits.total.count() + 1500);
        EXPECT_LT(stall, 400) << "the UI thread kept turning";
        EXPECT_FALSE(zones.knownZoneOf(account)) << "a failure is not the panel's answer for the run";
        const QStringList said = log.linesWith(QStringLiteral("Fuseau du serveur inconnu"));
        // Exactly one line: a failure is neither silent nor reported twice.
        ASSERT_EQ(said.size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(namesFailure(said.front(), fault));

        panel.resetAnswers();
        // The same zones object is used again, so success here proves that the failure was not
        // kept.
        const std::optional<QTimeZone> mended = runTask(zones.zoneOf(account));
        ASSERT_TRUE(mended);
        EXPECT_EQ(mended->id(), "Asia/Tokyo");
    }
}
