// The film details dialog's two layouts: narrow up to a 600 px window, wide beyond, each with
// its own word on a series' main button; an item without a plot searches by itself and says
// so when nothing comes back. Pictures in <build>/screenshots.

#include "features/details/filmdetailscontroller.h"

#include "support/fakenavigator.h"
#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QDir>
#include <QQmlContext>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace Qt::StringLiterals;

namespace {

void save(QQuickWindow *window, const QString &name)
{
    const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

TEST(FilmDetailsDialog, NarrowUpTo600PixelsWideBeyondAndTheSeriesButtonSaysSoInEach)
{
    InstalledNavigator nav;
    ExtraMap extra;
    extra.insert(u"type"_s, u"series"_s);
    extra.insert(u"year"_s, 2021);
    extra.insert(u"rating"_s, u"8.1"_s); // no plot: a search at once, which finds nothing here
    const ContentList list{makeContentItem(u"s"_s, u"FR: Les Gardiens (2021) [4K]"_s, u"Séries"_s, QString(),
                                           std::nullopt, std::nullopt, extra)};
    QmlHarness h;
    h.window()->resize(600, 700);
    h.engine()->rootContext()->setContextProperty(u"testPlaylist"_s, QVariant::fromValue(list));
    ASSERT_TRUE(h.load(R"qml(
import QtQuick
import Kelm.Details
FilmDetailsScreen { width: 600; height: 700; playlist: testPlaylist; startIndex: 0 }
)qml")) << h.error().toStdString();

    ASSERT_TRUE(waitFor([&] { return h.find(u"narrowLayout"_s) != nullptr; }));
    EXPECT_EQ(h.find(u"mainButton"_s)->property("label").toString(), u"VOIR"_s);
    EXPECT_FALSE(h.find(u"ratingChip"_s)) << "the narrow layout shows neither year nor rating";
    ASSERT_TRUE(waitFor([&] { return h.find(u"description"_s)->property("text").toString() == u"Aucun résultat TMDB."_s; }))
        << h.find(u"description"_s)->property("text").toString().toStdString();
    EXPECT_TRUE(waitFor([&] { return h.find(u"mainButton"_s)->hasActiveFocus(); }));
    save(h.window(), u"film-details-narrow-600"_s);

    h.window()->resize(601, 700);
    h.root()->setWidth(601);
    // The narrow layout goes a moment later.
    ASSERT_TRUE(waitFor([&] { return h.find(u"wideLayout"_s) && !h.find(u"narrowLayout"_s); }));
    EXPECT_EQ(h.find(u"mainButton"_s)->property("label").toString(), u"ÉPISODES"_s);
    EXPECT_TRUE(h.find(u"yearChip"_s)->isVisible());
    EXPECT_TRUE(h.find(u"ratingChip"_s)->isVisible());

    // Select on the main button: the series page in place of the dialog.
    EXPECT_TRUE(waitFor([&] { return h.find(u"mainButton"_s)->hasActiveFocus(); }));
    h.key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return nav->routes == QStringList{u"replace SeriesDetail"_s}; })) << nav->routes.join(u", "_s).toStdString();
}

} // namespace
