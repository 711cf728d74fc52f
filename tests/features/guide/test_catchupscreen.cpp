// The catch-up screen against a loopback Xtream panel: the archive table as rows, a row played
// through the panel's timeshift service (checked on the panel's side), a row outside the
// archive refused before any request, and the empty and closed cases. Pictures go to
// <build>/screenshots/catchup-*.png.

#include "guidefixture.h"

#include "catalogue/xtream/xtreamcatalogueloader.h"
#include "core/http/httpclient.h"
#include "core/http/httpprofile.h"
#include "features/guide/catchupcontroller.h"
#include "support/fakextreamserver.h"
#include "support/qmlharness.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// 05:00 UTC on the panel's day.
const qint64 kNow = QDateTime(QDate(2026, 12, 17), QTime(5, 0), Qt::UTC).toMSecsSinceEpoch();

// Each test gets its own loopback panel and a clock fixed at kNow, so the absolute dates in the
// archive below keep the same distance from now on whatever day the tests run.
struct CatchupScreenTest : PlayerFixture {
    FakeXtreamServer panel;
    TestClock clock{kNow};

    void SetUp() override
    {
        PlayerFixture::SetUp();
        // Each entry tests one case against 05:00 on the 17th: the first is over and can be
        // replayed, the second began a minute ago and still runs, the third starts in an hour and
        // must not be listed, and the last is listed but lies beyond the three-day archive.
        panel.setArchive(QStringLiteral("10000"),
                         {{QStringLiteral("2026-12-16 20:00:00"), QStringLiteral("2026-12-16 21:29:59"),
                           QStringLiteral("Le journal"), QStringLiteral("Les titres du soir")},
                          {QStringLiteral("2026-12-17 04:59:00"), QStringLiteral("2026-12-17 05:30:00"),
                           QStringLiteral("Depuis une minute"), QString()},
                          {QStringLiteral("2026-12-17 06:00:00"), QStringLiteral("2026-12-17 07:00:00"),
                           QStringLiteral("Plus tard"), QString()},
                          {QStringLiteral("2026-12-12 20:00:00"), QStringLiteral("2026-12-12 21:00:00"),
                           QStringLiteral("Il y a cinq jours"), QString()}});
    }

    // The channel as the catalogue load makes it: its own account, original_id, a 3-day archive.
    ContentItemPtr loadedChannel()
    {
        // Goes through the real catalogue loader instead of building the item by hand, so the
        // tests depend on the same extras as the screen.
        const Result<ContentList> items = runTask(
            loadXtreamCatalogue(XtreamAccount{panel.host(), panel.user(), panel.pass()}, QStringLiteral("p")));
        // A failed load and a catalogue without stream 10000 both come back as nullptr, so callers
        // assert on the result before using it.
        if (!items.ok())
            return nullptr;
        for (const ContentItemPtr &item : *items)
            if (item->extra.text(u"original_id") == QStringLiteral("10000"))
                return item;
        return nullptr;
    }
};

// Creates the folder first, since saving an image does not create missing directories. A picture
// that can't be written fails the test but lets it run on.
void save(QQuickWindow *window, const QString &name)
{
    const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(window->grabWindow().save(dir + QStringLiteral("/catchup-") + name + QStringLiteral(".png")));
}

} // namespace

TEST_F(CatchupScreenTest, ListsTheArchiveAndPlaysARowThroughTheTimeshiftService)
{
    const ContentItemPtr channel = loadedChannel();
    ASSERT_TRUE(channel);
    QmlHarness h;
    h.window()->resize(1280, 720);
    ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.Guide
CatchupScreen { width: 1280; height: 720 }
)qml")) << h.error().toStdString();
    auto *controller = h.root()->property("controller").value<CatchupController *>();
    ASSERT_TRUE(controller);
    // The clock goes in before the channel: setting the channel starts the listing, and which
    // entries have started depends on now.
    controller->setClock(clock);
    h.root()->setProperty("channel", QVariant::fromValue(ContentList{channel}));
    // Checked before any wait, while the listing is still on its way.
    EXPECT_TRUE(h.find("catchupSpinner")->isVisible());
    EXPECT_EQ(h.find("catchupTitle")->property("text").toString(), QStringLiteral("Replay - ") + channel->name);
    ASSERT_TRUE(waitFor([&] { return !controller->loading(); }, 10s));
    h.settle(50);

    // Started before now, newest first; the titles came in Base64.
    const QVariantList rows = controller->rows();
    // Three of the four entries: the one at 06:00 has not started at 05:00.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("title")], QStringLiteral("Depuis une minute"));
    EXPECT_EQ(rows[1].toMap()[QStringLiteral("title")], QStringLiteral("Le journal"));
    EXPECT_EQ(rows[1].toMap()[QStringLiteral("description")], QStringLiteral("Les titres du soir"));
    EXPECT_EQ(rows[1].toMap()[QStringLiteral("when")], QStringLiteral("mer. 16 déc. • 20:00"));
    EXPECT_TRUE(h.find("catchupRow2")) << "one row per entry";
    EXPECT_FALSE(h.find("catchupEmpty")->isVisible());
    save(h.window(), QStringLiteral("archive-1280x720"));

    // Down, Enter: the journal plays in a player on top, its address the panel's timeshift.
    ASSERT_TRUE(waitFor([&] { return h.find("catchupList")->hasActiveFocus(); }));
    // The selection starts on row 0, so one Down reaches row 1, the journal.
    h.key(Qt::Key_Down);
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !navigator->players.empty(); }));
    const auto &[items, index] = navigator->players.front();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(items[0]->name, QStringLiteral("REPLAY : ") + QString::fromLatin1(QByteArray("Le journal").toBase64()));
    // The navigator only records the player and fetches nothing, so the test requests the address
    // itself; that request is what the panel logs and the checks below read.
    const Result<HttpResponse> played = runTask(httpGet(HttpProfile::Streams, QUrl(items[0]->url)));
    ASSERT_TRUE(played.ok());
    ASSERT_EQ(panel.timeshiftRequests().size(), 1);
    const FakeXtreamServer::TimeshiftRequest request = panel.timeshiftRequests().front();
    EXPECT_EQ(request.user, panel.user());
    // 20:00:00 to 21:29:59 is 89 min 59 s, and the part minute is dropped.
    EXPECT_EQ(request.minutes, QStringLiteral("89"));
    EXPECT_EQ(request.start, QStringLiteral("2026-12-16:20-00"));
    EXPECT_EQ(request.streamId, QStringLiteral("10000"));
    EXPECT_EQ(request.extension, QStringLiteral("ts"));

    // Five days back, outside the three the panel keeps: said in the bar, nothing asked.
    h.key(Qt::Key_Down);
    // Row 2 began on the 12th at 20:00, 4 days and 9 hours before now.
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return controller->barVisible(); }));
    EXPECT_EQ(controller->barText(), QStringLiteral("Ce programme n'est pas disponible en replay."));
    // Both counts still stand at one from the journal, so the refusal opened no player and sent no
    // timeshift request.
    EXPECT_EQ(navigator->players.size(), 1u);
    EXPECT_EQ(panel.timeshiftRequests().size(), 1);
    h.settle(50);
    save(h.window(), QStringLiteral("refused-1280x720"));

    // The whole route list is compared, so this also shows that neither the replay nor the refusal
    // closed the screen earlier.
    h.key(Qt::Key_Escape);
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")});
}

TEST_F(CatchupScreenTest, APanelThatFailsShowsNoResultAndALateReplyIsDropped)
{
    // Loaded while the panel still answers normally; only the archive table is made to fail
    // afterwards.
    const ContentItemPtr channel = loadedChannel();
    ASSERT_TRUE(channel);
    panel.answer(QStringLiteral("get_simple_data_table"), FakeXtreamServer::htmlPage(503));
    CatchupController failing;
    failing.setClock(clock);
    failing.setApiOptions({});
    failing.setChannel(QVariant::fromValue(ContentList{channel}));
    ASSERT_TRUE(waitFor([&] { return !failing.loading(); }, 30s));
    // An error ends the loading and leaves the list empty, so the spinner can't turn for ever.
    EXPECT_TRUE(failing.rows().isEmpty());

    // The screen closes while the panel is slow: its listing never shows.
    panel.answer(QStringLiteral("get_simple_data_table"),
                 ScriptedResponse::json(FakeXtreamServer::recorded(QStringLiteral("iptvnator_epg_get_simple_data_table.json")))
                     .delayed(300ms));
    CatchupController closing;
    closing.setClock(clock);
    closing.setChannel(QVariant::fromValue(ContentList{channel}));
    closing.close();
    // Must outlast the 300 ms delay: with a shorter wait the checks below would pass simply
    // because the reply had not come yet.
    spinFor(800ms);
    // Still loading, because the reply that would have cleared the flag and filled the rows was
    // dropped after close().
    EXPECT_TRUE(closing.loading());
    EXPECT_TRUE(closing.rows().isEmpty());
    // The single pop comes from closing.close(); the controller whose panel failed left the screen
    // open.
    EXPECT_EQ(navigator->routes, QStringList{QStringLiteral("pop")});
}
