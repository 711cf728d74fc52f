// Lays the components out as the home screen and the settings use them, saves a picture
// to <build>/screenshots/components.png for a look, and checks the colours that carry a
// meaning in it.
#include "catalogue/models/contentitemmodel.h"
#include "core/images/imagecache.h"
#include "core/state/statecontainer.h"
#include "ui/images/imageloader.h"

#include "support/loopbackhttpserver.h"
#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QTemporaryDir>

#include <array>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Draws a test poster and returns it as PNG bytes for the server to send. The gradient runs from a
// lighter shade at the top to one of half the brightness at the bottom, which the pixel check on
// the Heat tile relies on.
QByteArray poster(const QColor &color, const QString &title, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, color.lighter(140));
    g.setColorAt(1, color.darker(200));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    QFont font;
    // The title scales with the picture: a width of 600 gives 75 px letters, a width of 400 gives
    // 50 px.
    font.setPixelSize(size.width() / 8);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, title);
    // Painting has to end before the image is saved, because a painter still active on it may hold
    // unfinished drawing.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A catalogue snapshot of (id, name, logo path or "") items.
std::shared_ptr<const ContentList> catalogue(const QString &base, const QString &type,
                                             std::initializer_list<std::array<const char *, 3>> items)
{
    ContentList list;
    for (const auto &[id, name, logo] : items) {
        const QString path = QString::fromUtf8(logo);
        // An empty path becomes nullopt, which is an item without a logo, not one with a broken
        // address. Otherwise base and path are simply joined, so base must not end in a slash: the
        // paths here begin with one.
        list.push_back(makeContentItem(QString::fromUtf8(id), QString::fromUtf8(name), std::nullopt, QString(),
                                       path.isEmpty() ? std::nullopt : std::optional<QString>(base + path),
                                       std::nullopt, ExtraMap{{QStringLiteral("type"), BoxValue(type)}}));
    }
    return std::make_shared<const ContentList>(std::move(list));
}

// Reads the colour at a point given in the item's own coordinates. The mapped scene position is
// used directly as an image position, which holds while the grab has one pixel per scene unit.
QColor pixel(const QImage &image, QQuickItem *item, QPointF at)
{
    const QPoint p = item->mapToScene(at).toPoint();
    return image.pixelColor(p);
}

} // namespace

TEST(ComponentsPicture, RendersTheComponentsTogether)
{
    QTemporaryDir cacheDir;
    // The cache and the loader are shared by the whole process. Emptying the first and pointing
    // the second at a fresh folder makes the pictures come from the server, which the request
    // count below depends on.
    ImageCache::instance().clear();
    ImageLoader::instance().setDiskCacheFolder(cacheDir.path());
    StateContainer container;

    LoopbackHttpServer server;
    server.on("/heat.png", ScriptedResponse::text(poster("#8E2430", "HEAT", {600, 900}), 200, "image/png"));
    server.on("/ronin.png", ScriptedResponse::text(poster("#2B4C7E", "RONIN", {600, 900}), 200, "image/png"));
    server.on("/tf1.png", ScriptedResponse::text(poster("#1565C0", "TF1", {400, 200}), 200, "image/png"));
    // The 60 s delay outlasts the 5 s wait and the settle time, so the box that shows this address
    // is still loading when the picture is taken.
    server.on("/slow.png", ScriptedResponse::text(poster("#333333", "…", {400, 600}), 200, "image/png").delayed(60s));

    // The tiles and posters come from catalogue models, as on the screens.
    const QString base = server.url(QStringLiteral("")).chopped(1);
    // The models are declared before the harness and so are destroyed after it. The QML engine
    // keeps only plain pointers to them as context properties.
    ContentItemModel posters, channels, rows;
    posters.setItems(catalogue(base, QStringLiteral("movie"),
                               {{"m1", "Heat", "/heat.png"},
                                {"m2", "Ronin (favori)", "/ronin.png"},
                                {"m3", "Sélectionné, sans affiche", ""},
                                {"m4", "Un titre bien trop long pour tenir sur deux lignes", "/heat.png"}}));
    // The same two ids go to both models, although posters contains only m2 and channels only c1.
    // Each list therefore gets an id it doesn't hold.
    posters.setFavoriteIds({QStringLiteral("m2"), QStringLiteral("c1")});
    posters.setSelectedIds({QStringLiteral("m3")});
    channels.setItems(catalogue(base, QStringLiteral("live"),
                                {{"c1", "TF1 HD", "/tf1.png"}, {"c2", "Chaîne sans logo", ""}}));
    channels.setFavoriteIds({QStringLiteral("m2"), QStringLiteral("c1")});
    // The rows cover a selected card, a plain one, one without a picture and one whose address has
    // no scripted picture on the server.
    rows.setItems(catalogue(base, QStringLiteral("movie"),
                            {{"p1", "Heat", "/heat.png"},
                             {"p2", "Ronin", "/ronin.png"},
                             {"p3", "Sans affiche", ""},
                             {"p4", "Introuvable", "/missing.png"}}));
    rows.setSelectedIds({QStringLiteral("p1")});

    // The root is as large as the window set below, so the grab holds the whole layout. The only
    // placeholder is the %1 in the slow picture's address, and arg fills it with the server's
    // base.
    const QString qml = QStringLiteral(R"qml(
import QtQuick
import Kelm.Ui
import Kelm.Settings
Rectangle {
    width: 1180; height: 760
    color: "black"
    Row {
        x: 24; y: 24; spacing: 22
        Repeater {
            model: posters
            ContentTile { objectName: "tile_" + itemId; width: 150; height: 225; focus: itemId === "m4"
                          posterStyle: posters.posterStyle }
        }
        Repeater {
            model: channels
            ContentTile { objectName: "tile_" + itemId; width: 180; height: 120; posterStyle: channels.posterStyle }
        }
    }
    Row {
        x: 24; y: 300; spacing: 14
        Repeater {
            model: rows
            PosterCard { objectName: "poster_" + itemId; height: 195 }
        }
        NetworkImageBox { objectName: "loading"; width: 130; height: 195; source: "%1/slow.png" }
        Column {
            spacing: 16
            BorderSweepLoader { objectName: "loader" }
            Row {
                spacing: 10
                CircleIconButton { iconName: "play_arrow"; color: "#4CAF50"; tooltip: "Lire" }
                CircleIconButton { iconName: "stop"; color: "#FF9800"; tooltip: "Arrêter" }
                CircleIconButton { iconName: "delete"; color: "#F44336"; tooltip: "Supprimer" }
                CloseBadge { anchors.verticalCenter: parent.verticalCenter }
            }
            FocusScaleItem {
                objectName: "entry"
                Rectangle { width: 150; height: 40; radius: 8; color: "#1E1E1E"
                    Text { anchors.centerIn: parent; text: "Paramètres"; color: "white" } }
            }
        }
    }
    Column {
        x: 24; y: 530; width: 540; spacing: 10
        SectionCard {
            Text { text: "Version 1.0.0"; color: "white"; font.bold: true; font.pixelSize: 16 }
            Text { text: "Vous avez la dernière version."; color: Qt.rgba(1, 1, 1, 0.6) }
        }
    }
    AccentColorPicker { x: 600; y: 520; width: 540 }
}
)qml").arg(base);

    QmlHarness h;
    // The context properties are set before the load, so that the repeaters find their models when
    // the bindings are first evaluated.
    h.engine()->rootContext()->setContextProperty(QStringLiteral("posters"), &posters);
    h.engine()->rootContext()->setContextProperty(QStringLiteral("channels"), &channels);
    h.engine()->rootContext()->setContextProperty(QStringLiteral("rows"), &rows);
    h.window()->resize(1180, 760);
    ASSERT_TRUE(h.load(qml.toUtf8())) << h.error().toStdString();
    h.find("entry")->forceActiveFocus();
    // Five different addresses are asked for: heat, ronin, tf1, slow and missing. The comparison
    // is "at least", because heat.png is used by several items and may be requested more than
    // once.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() >= 5; }, 5s));
    h.settle(800); // images in, fades and scale animations done

    const QImage shot = h.window()->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/components.png")));

    // The colours that mean something: the blue frame of a selected tile, the amber frame
    // of a selected poster, and a poster image that arrived.
    QQuickItem *selected = h.find("tile_m3");
    // The sample sits one pixel below the middle of the top edge, on the frame and away from the
    // corners. Unscaled, m3 begins at 24 + 2 * (150 + 22) = 368, so the point is (443, 25) in the
    // picture.
    const QColor selectedBorder = pixel(shot, selected, {selected->width() / 2, 1});
    EXPECT_LT(std::abs(selectedBorder.blue() - 0xFF), 40) << qPrintable(selectedBorder.name());
    EXPECT_LT(selectedBorder.red(), 120);
    QQuickItem *amber = h.find("poster_p1");
    // The sample is closer to the edge than the tile's. With the row at y 300, 300.5 rounds to
    // pixel row 301.
    const QColor amberBorder = pixel(shot, amber, {amber->width() / 2, 0.5});
    EXPECT_GT(amberBorder.red(), 200) << qPrintable(amberBorder.name());
    EXPECT_GT(amberBorder.green(), 150);
    EXPECT_LT(amberBorder.blue(), 90);
    QQuickItem *rest = h.find("tile_m1");
    // Near the top the gradient is still close to its lighter shade. The base colour #8E2430 has
    // red 142 and blue 48, and the lighter shade widens that gap, so a margin of 40 leaves room
    // for blending while a neutral grey would fail.
    const QColor posterTop = pixel(shot, rest, {rest->width() / 2, 20});
    EXPECT_GT(posterTop.red(), posterTop.blue() + 40) << "the red Heat poster shows: " << qPrintable(posterTop.name());

    // The cache outlives this test, so its pictures are dropped before other tests in the process
    // can find them.
    ImageCache::instance().clear();
}
