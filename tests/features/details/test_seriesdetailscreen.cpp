// The series page's download actions by the keyboard alone: Right from an episode row reaches
// its download button, select there queues that episode and Left comes back to the rows; a held
// select starts multi-select, whose download button (reached by the arrows) queues the
// selection. Pictures in <build>/screenshots.

#include "catalogue/views/viewstestsupport.h"
#include "features/details/episodedownloadsupport.h"
#include "support/fakenavigator.h"
#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QDir>
#include <QQmlContext>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace kelm::viewstest;
using namespace std::chrono_literals;

namespace {

struct SeriesPageKeys : ViewsStoreTest {
    InstalledNavigator nav;
    FakeXtreamServer panel;
    LoopbackHttpServer media;
    std::unique_ptr<QmlHarness> h;
    QQuickItem *episodes = nullptr;

    void SetUp() override
    {
        ViewsStoreTest::SetUp();
        occupyDownloadRunner(*container, media);
        nav->messages.clear();
        h = std::make_unique<QmlHarness>();
        h->window()->resize(1280, 720);
        h->engine()->rootContext()->setContextProperty(u"testSeries"_s, QVariant::fromValue(panelSeries(panel, 2, 4)));
        ASSERT_TRUE(h->load(R"qml(
import QtQuick
import Kelm.Details
SeriesDetailScreen { width: 1280; height: 720; series: testSeries }
)qml")) << h->error().toStdString();
        ASSERT_TRUE(waitFor([&] {
            episodes = h->find(u"episodeList"_s);
            return episodes && episodes->property("count").toInt() == 4 && episodes->hasActiveFocus();
        }, 15s));
    }
    void TearDown() override
    {
        h.reset(); // the page goes before the queue it talks to
        ViewsStoreTest::TearDown();
    }
    QQuickItem *focused() const { return h->window()->activeFocusItem(); }
    // The row that holds the focused item.
    QString focusedRow() const
    {
        for (QQuickItem *f = focused(); f; f = f->parentItem())
            if (f->objectName().startsWith(u"episodeRow_"_s))
                return f->objectName().mid(11);
        return {};
    }
    bool onDownloadButtonOf(const QString &episodeId) const
    {
        return focused() && focused()->objectName() == u"episodeDownload"_s && focusedRow() == episodeId;
    }
    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(KELM_BUILD_DIR) + u"/screenshots"_s;
        QDir().mkpath(dir);
        EXPECT_TRUE(h->window()->grabWindow().save(dir + u"/series-"_s + name + u".png"_s));
    }
};

TEST_F(SeriesPageKeys, RightReachesTheRowsDownloadButtonSelectQueuesAndLeftComesBack)
{
    h->key(Qt::Key_Down);
    ASSERT_EQ(episodes->property("currentIndex").toInt(), 1);
    h->key(Qt::Key_Right);
    ASSERT_TRUE(onDownloadButtonOf(u"1002"_s)) << (focused() ? focused()->objectName().toStdString() : "nothing");
    // The same at a television's size and at a small window's.
    for (const QSize size : {QSize(1920, 1080), QSize(960, 540)}) {
        h->window()->resize(size);
        h->root()->setSize(size);
        h->settle(100);
        shoot(u"download-focused-%1"_s.arg(size.width()));
    }
    // Select acts once the key is up for good (a held key comes as release and press pairs).
    h->key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !queuedEpisodes(*container).isEmpty(); }));
    EXPECT_EQ(queuedEpisodes(*container), QStringList{u"1002|S1 E2 - Épisode 2"_s});
    ASSERT_EQ(nav->messages.size(), 1);
    EXPECT_EQ(nav->messages[0], u"Ajouté aux téléchargements : S1 E2 - Épisode 2"_s);
    EXPECT_TRUE(onDownloadButtonOf(u"1002"_s)) << "the keys stay on the button";

    // From button to button down the rows; the row under the keys follows.
    h->key(Qt::Key_Down);
    ASSERT_TRUE(onDownloadButtonOf(u"1003"_s));
    EXPECT_EQ(episodes->property("currentIndex").toInt(), 2);
    h->key(Qt::Key_Left);
    ASSERT_EQ(focused(), episodes) << (focused() ? focused()->objectName().toStdString() : "nothing");
    EXPECT_EQ(episodes->property("currentIndex").toInt(), 2);
    // Select on the row itself still plays; nothing more is queued.
    h->key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return nav->players.size() == 1; }));
    EXPECT_EQ(nav->players[0].second, 2);
    EXPECT_EQ(queuedEpisodes(*container).size(), 1);
}

TEST_F(SeriesPageKeys, AHeldSelectStartsMultiSelectWhoseDownloadButtonQueuesTheSelection)
{
    // The remote's long press on the first row: multi-select, that row selected.
    QTest::keyPress(h->window(), Qt::Key_Return);
    const bool held = waitFor([&] { return h->find(u"downloadSelectionButton"_s)
                                           && h->find(u"downloadSelectionButton"_s)->isVisible(); });
    QTest::keyRelease(h->window(), Qt::Key_Return);
    // A remote's next press comes later than the 60 ms within which a release and a press
    // count as one held key.
    h->settle(150);
    ASSERT_TRUE(held) << "no multi-select";
    EXPECT_FALSE(h->find(u"episodeDownload"_s)->isVisible()) << "the rows show their check boxes instead";
    h->key(Qt::Key_Down);
    h->key(Qt::Key_Down);
    h->key(Qt::Key_Return); // the third row joins
    QQuickItem *button = h->find(u"downloadSelectionButton"_s);
    ASSERT_TRUE(waitFor([&] { return button->property("label").toString() == u"TÉLÉCHARGER (2)"_s; }))
        << button->property("label").toString().toStdString();
    EXPECT_TRUE(queuedEpisodes(*container).isEmpty());

    // Down past the last row reaches the selection's buttons.
    h->key(Qt::Key_Down);
    h->key(Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return button->hasActiveFocus(); }))
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    shoot(u"selection-download-focused"_s);
    h->key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !queuedEpisodes(*container).isEmpty(); }));
    EXPECT_EQ(queuedEpisodes(*container), (QStringList{u"1001|S1 E1 - Épisode 1"_s, u"1003|S1 E3 - Épisode 3"_s}));
    ASSERT_FALSE(nav->messages.isEmpty());
    EXPECT_EQ(nav->messages.constLast(), u"2 ajouté(s) aux téléchargements"_s);
}

} // namespace
