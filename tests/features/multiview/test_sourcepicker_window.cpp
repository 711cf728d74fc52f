// The multi-view's source picker by the keyboard alone: Right from the groups into the
// channels, select on a series lists its episodes (loaded from the series' own panel) and
// gives them the keys, Escape there goes back to the channels without closing, and select on
// an episode fills the slot. Pictures in <build>/screenshots.

#include "features/multiview/multiviewcontroller.h"
#include "playback/playertestsupport.h"

#include "core/profiles/activeprofile.h"
#include "support/fakextreamserver.h"
#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QDir>
#include <QQmlContext>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The harness's QML works on the controller through a plain pointer, and the controller needs the
// store and container of the base fixture. Setup therefore goes base, controller, harness, and
// teardown runs the other way round.
struct SourcePickerKeys : PlayerFixture {
    FakeXtreamServer panel;
    std::unique_ptr<MultiViewController> multi;
    std::unique_ptr<QmlHarness> h;

    void SetUp() override
    {
        PlayerFixture::SetUp();
        ASSERT_TRUE(store->open(BoxNames::profiles).ok());
        container->get(activeProfileProvider).setActive(std::make_shared<Profile>(QStringLiteral("active"), QStringLiteral("Salon")));
        // Two seasons of six episodes give the twelve rows the test counts.
        panel.answer(QStringLiteral("get_series_info"), ScriptedResponse::json(FakeXtreamServer::longSeriesInfo(2, 6)));
        // The series carries its own account details in its extras. They point at the fake panel,
        // so the episode request and the final episode url both depend on them.
        ExtraMap extra{{QStringLiteral("type"), QStringLiteral("series")}};
        extra.insert(QStringLiteral("account_host"), panel.host());
        extra.insert(QStringLiteral("account_user"), panel.user());
        extra.insert(QStringLiteral("account_pass"), panel.pass());
        // Both items share one group, with the live channel first, so a single Down in the channel
        // list reaches the series. The series has an empty url because only its episodes can be
        // played.
        const ContentList content{
            makeContentItem(QStringLiteral("tv1"), QStringLiteral("Infos"), QStringLiteral("Séries"),
                            QStringLiteral("http://127.0.0.1:9/tv1"), std::nullopt, std::nullopt,
                            ExtraMap{{QStringLiteral("type"), QStringLiteral("live")}}),
            makeContentItem(QStringLiteral("p1_31003"), QStringLiteral("La Longue Série"), QStringLiteral("Séries"),
                            QString(), std::nullopt, std::nullopt, extra)};
        multi = std::make_unique<MultiViewController>();
        // The captured list lives in the lambda object and not in the coroutine's frame, so the
        // lambda has to outlive any load that is still running.
        multi->setContentLoader([content](ProfilePtr) -> QCoro::Task<Result<ContentList>> { co_return content; });
        h = std::make_unique<QmlHarness>();
        h->window()->resize(1920, 1080);
        // The property must be set before the QML is loaded, since the picker binds to
        // testController while it is being created. The context does not take ownership of the
        // controller.
        h->engine()->rootContext()->setContextProperty(QStringLiteral("testController"), multi.get());
        ASSERT_TRUE(h->load(R"qml(
import QtQuick
import Kelm.MultiView
Item { width: 1920; height: 1080; MultiViewSourcePicker { controller: testController } }
)qml")) << h->error().toStdString();
    }
    void TearDown() override
    {
        // The QML goes first because its bindings still refer to the controller.
        h.reset();
        multi.reset();
        PlayerFixture::TearDown();
    }
    // The picker lives in the window's overlay, outside the scene's root.
    QQuickItem *find(const char *name) const
    {
        // The search starts at the window's content item, because one from the loaded root would
        // miss the overlay. The result is null if nothing matches or the match is not an item.
        return qobject_cast<QQuickItem *>(QmlHarness::findObject(h->window()->contentItem(), QString::fromLatin1(name)));
    }
    bool focusedOn(const char *name) const
    {
        // Active focus may sit on a row or another inner item, so the parents are climbed until
        // one has the name. With no focused item the loop does not run and the answer is false.
        for (QQuickItem *f = h->window()->activeFocusItem(); f; f = f->parentItem())
            if (f->objectName() == QString::fromLatin1(name))
                return true;
        return false;
    }
    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        // Only the saving is checked. The picture is not compared with a reference.
        EXPECT_TRUE(h->window()->grabWindow().save(dir + QStringLiteral("/picker-") + name + QStringLiteral(".png")));
    }
};

TEST_F(SourcePickerKeys, ASeriesOpensItsEpisodesAndAnEpisodeFillsTheSlot)
{
    multi->openSourcePicker(2);
    // Loading is asynchronous and the focus is needed before any key is sent, so both are awaited
    // together. A key pressed earlier could go to another item.
    ASSERT_TRUE(waitFor([&] { return !multi->pickerLoading() && focusedOn("pickerGroups"); }, 5s));
    h->key(Qt::Key_Right);
    ASSERT_TRUE(focusedOn("pickerChannels"));
    h->key(Qt::Key_Down);
    h->key(Qt::Key_Return);
    // The episodes come from a request to the fake panel, hence the longer limit.
    ASSERT_TRUE(waitFor([&] { return multi->pickerEpisodeView() && focusedOn("pickerEpisodeList"); }, 10s));
    EXPECT_EQ(find("pickerTitle")->property("text").toString(), QStringLiteral("La Longue Série"));
    EXPECT_TRUE(find("pickerEpisodesBack")->isVisible());
    EXPECT_FALSE(find("pickerChannels")->isVisible());
    EXPECT_EQ(find("pickerEpisodeList")->property("count").toInt(), 12);
    shoot(QStringLiteral("episodes-1920"));

    // Escape leaves the episodes, not the picker.
    h->key(Qt::Key_Escape);
    EXPECT_FALSE(multi->pickerEpisodeView());
    // The slot number is still 2, which shows that the picker stayed open for the same slot.
    EXPECT_EQ(multi->pickerSlot(), 2);
    ASSERT_TRUE(focusedOn("pickerChannels"));
    // No Down is sent this time: Return opens the series again only if the channel list kept its
    // current row while the episodes were shown.
    h->key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return multi->pickerEpisodeView() && focusedOn("pickerEpisodeList"); }, 10s));

    h->window()->resize(960, 540);
    // The root item has a fixed size in the QML, so it is resized along with the window.
    h->root()->setSize(QSizeF(960, 540));
    h->settle(100);
    shoot(QStringLiteral("episodes-960"));

    // The seventh row is season 2's first episode.
    for (int i = 0; i < 6; ++i)
        h->key(Qt::Key_Down);
    // Starting from row 0, six steps lead to row 6, just past the six episodes of season 1 in rows
    // 0 to 5.
    h->key(Qt::Key_Return);
    // A slot of -1 means the picker has closed. It is checked without waiting, so choosing an
    // episode must fill the tile and close the picker within the key press.
    EXPECT_EQ(multi->pickerSlot(), -1);
    ASSERT_TRUE(multi->tile(2).item());
    EXPECT_EQ(multi->tile(2).item()->id, QStringLiteral("2001"));
    // The series had no url of its own, so this one is built from the panel's host, the account,
    // the episode id and the file extension.
    EXPECT_EQ(multi->tile(2).item()->url, panel.host() + QStringLiteral("/series/demo/s3cret/2001.mkv"));
}

} // namespace
