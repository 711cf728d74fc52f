// Lays the components out as the home screen and the settings use them, saves a picture
// to <build>/screenshots/components.png for a look, and checks the colours that carry a
// meaning in it.
#include "core/images/imagecache.h"
#include "core/state/statecontainer.h"
#include "shell/components/favoriteindex.h"
#include "shell/components/imageloader.h"

#include "qmlharness.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Paints a title over a vertical gradient, lighter at the top and darker at the bottom, and
// returns it as PNG bytes that the server can send without a file on disk.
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
    // The title grows with the picture: a width of 600 gives 75 pixels, a width of 400 gives 50.
    font.setPixelSize(size.width() / 8);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, title);
    // Painting has to end before the image is saved, and the painter itself lives until the
    // function returns.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into the byte array, so the array is complete once save returns,
    // even though the buffer is still open.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes a point in the item's own coordinates. Mapping to the scene includes the scale of an
// enlarged tile, and the result is used as a pixel position, so the picture must have one pixel
// per scene unit.
QColor pixel(const QImage &image, QQuickItem *item, QPointF at)
{
    const QPoint p = item->mapToScene(at).toPoint();
    return image.pixelColor(p);
}

} // namespace

TEST(ComponentsPicture, RendersTheComponentsTogether)
{
    QTemporaryDir cacheDir;
    // An empty memory cache and a new disk folder make the pictures come from the server. With
    // cached ones the request count below might not be reached.
    ImageCache::instance().clear();
    ImageLoader::instance().setDiskCacheFolder(cacheDir.path());
    StateContainer container;
    // One poster and one channel are favourites, so the picture shows the star in both styles.
    FavoriteIndex::instance().setIds({QStringLiteral("m2"), QStringLiteral("c1")});

    LoopbackHttpServer server;
    server.on("/heat.png", ScriptedResponse::text(poster("#8E2430", "HEAT", {600, 900}), 200, "image/png"));
    server.on("/ronin.png", ScriptedResponse::text(poster("#2B4C7E", "RONIN", {600, 900}), 200, "image/png"));
    server.on("/tf1.png", ScriptedResponse::text(poster("#1565C0", "TF1", {400, 200}), 200, "image/png"));
    // The delay is far longer than the waits in this test, so the box named "loading" is caught
    // while its picture is still on the way.
    server.on("/slow.png", ScriptedResponse::text(poster("#333333", "…", {400, 600}), 200, "image/png").delayed(60s));

    // One arg call fills in the server's address at each %1, with its last character cut off
    // because the paths bring their own slash. Items without a logo, and one whose path has no
    // scripted response, put the fallback looks beside the loaded ones.
    const QString qml = QStringLiteral(R"qml(
import QtQuick
import Kelm.Shell
Rectangle {
    width: 1180; height: 760
    color: "black"
    Row {
        x: 24; y: 24; spacing: 22
        ContentTile { objectName: "tileRest"; width: 150; height: 225; item: ({ id: "m1", name: "Heat", logo: "%1/heat.png" }) }
        ContentTile { objectName: "tileFav"; width: 150; height: 225; item: ({ id: "m2", name: "Ronin (favori)", logo: "%1/ronin.png" }) }
        ContentTile { objectName: "tileSelected"; width: 150; height: 225; selected: true; item: ({ id: "m3", name: "Sélectionné, sans affiche" }) }
        ContentTile { objectName: "tileFocused"; width: 150; height: 225; focus: true; item: ({ id: "m4", name: "Un titre bien trop long pour tenir sur deux lignes", logo: "%1/heat.png" }) }
        ContentTile { objectName: "channel"; width: 180; height: 120; posterStyle: false; item: ({ id: "c1", name: "TF1 HD", logo: "%1/tf1.png" }) }
        ContentTile { width: 180; height: 120; posterStyle: false; item: ({ id: "c2", name: "Chaîne sans logo" }) }
    }
    Row {
        x: 24; y: 300; spacing: 14
        PosterCard { objectName: "posterSelected"; height: 195; selected: true; item: ({ id: "p1", name: "Heat", logo: "%1/heat.png" }) }
        PosterCard { height: 195; item: ({ id: "p2", name: "Ronin", logo: "%1/ronin.png" }) }
        PosterCard { height: 195; item: ({ id: "p3", name: "Sans affiche" }) }
        PosterCard { height: 195; item: ({ id: "p4", name: "Introuvable", logo: "%1/missing.png" }) }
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
)qml").arg(server.url(QStringLiteral("")).chopped(1));

    QmlHarness h;
    // The same size as the root rectangle, so the grabbed picture holds the whole scene.
    h.window()->resize(1180, 760);
    ASSERT_TRUE(h.load(qml.toUtf8())) << h.error().toStdString();
    h.find("entry")->forceActiveFocus();
    // The scene names five different paths: heat, ronin, tf1, missing and slow. A request is not
    // yet a painted picture, which is why the fixed wait follows.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() >= 5; }, 5s));
    h.settle(800); // images in, fades and scale animations done

    const QImage shot = h.window()->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/components.png")));

    // The colours that mean something: the blue frame of a selected tile, the amber frame
    // of a selected poster, and a poster image that arrived.
    QQuickItem *selected = h.find("tileSelected");
    // Samples the middle of the top edge, one unit down, inside the frame and away from the
    // rounded corners and the badge. The selection blue is 0x44, 0x8A, 0xFF, so blue must be above
    // 215 and red, 68 in the pure colour, below 120. The margins leave room for smoothing at the
    // edge.
    const QColor selectedBorder = pixel(shot, selected, {selected->width() / 2, 1});
    EXPECT_LT(std::abs(selectedBorder.blue() - 0xFF), 40) << qPrintable(selectedBorder.name());
    EXPECT_LT(selectedBorder.red(), 120);
    QQuickItem *amber = h.find("posterSelected");
    // Sampled only half a unit down to stay on the frame. Amber means strong red and green with
    // little blue, which tells it from the blue of a selected tile and from a white frame.
    const QColor amberBorder = pixel(shot, amber, {amber->width() / 2, 0.5});
    EXPECT_GT(amberBorder.red(), 200) << qPrintable(amberBorder.name());
    EXPECT_GT(amberBorder.green(), 150);
    EXPECT_LT(amberBorder.blue(), 90);
    QQuickItem *rest = h.find("tileRest");
    // Twenty units down lies inside the picture, above the centred title. The base colour #8E2430
    // has red 142 and blue 48, and the lighter top of the gradient widens that gap, so a
    // difference of 40 is passed easily by the poster but not by a grey or black area.
    const QColor posterTop = pixel(shot, rest, {rest->width() / 2, 20});
    EXPECT_GT(posterTop.red(), posterTop.blue() + 40) << "the red Heat poster shows: " << qPrintable(posterTop.name());

    // The index and the image cache are shared by the whole process, so they are emptied for the
    // tests that run after this one.
    FavoriteIndex::instance().setIds({});
    ImageCache::instance().clear();
}
