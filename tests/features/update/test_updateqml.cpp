// The update banner and the update tab as a user sees them, with pictures of both at the two
// smallest window sizes in <build>/screenshots.
#include "core/settings/settingskeys.h"
#include "updatefixture.h"

#include "features/update/installerdownloadnotifier.h"
#include "features/update/updatesettings.h"
#include "support/qmlharness.h"
#include "support/waitfor.h"

#include <QDir>
#include <QImage>
#include <QQmlProperty>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The ASSERT only leaves this helper: a failed grab marks the test as failed, but the caller goes
// on. The folder is created when needed, and a picture of the same name is replaced.
void save(QQuickWindow *window, const QString &name)
{
    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Takes a point in the item's own coordinates and reads it from a new picture of the whole window.
// Scene units are used directly as image pixels, which holds at a device pixel ratio of 1.
QColor colourAt(QQuickWindow *window, QQuickItem *item, QPointF at)
{
    return window->grabWindow().pixelColor(item->mapToScene(at).toPoint());
}

// The banner on top of a stand-in home body, and the update tab beside it.
const QByteArray homeScene = R"qml(
import QtQuick
import Kelm.Update
Rectangle {
    color: "#101010"
    property int opened: 0
    Column {
        x: 20; y: 20; width: parent.width - 40; spacing: 12
        UpdateBanner { objectName: "banner"; onOpenUpdateTab: opened++ }
        Rectangle { width: parent.width; height: 120; radius: 8; color: "#1B1B1B"
            Text { anchors.centerIn: parent; color: "#777"; text: "catalogue" } }
    }
}
)qml";

// The tab fills the root, so `resize` on the root also sets the tab's size.
const QByteArray tabScene = R"qml(
import QtQuick
import Kelm.Update
Rectangle {
    color: "#101010"
    UpdateSettingsTab { objectName: "tab"; anchors.fill: parent }
}
)qml";

// Drives the screens through the container's own notifiers, the ones the QML follows, so a test
// can publish a state directly and look at the result without a network exchange.
struct UpdateScreens : UpdateFixture {
    void SetUp() override
    {
        UpdateFixture::SetUp();
        check = &container->get(updateCheckProvider);
        download = &container->get(installerDownloadProvider);
        download->setTransport(transport());
        // A finished installation would end the application; here the exit code is only recorded,
        // so the test process goes on.
        download->setExitFunction([this](int code) { exits << code; });
    }

    // Publishes a finished check that found 4.1.0. It skips fetching, parsing and the stored
    // manifest, so it needs neither an update host nor a scripted answer.
    void offer(const QString &notes, bool mandatory)
    {
        check->publish(UpdateCheckState{false, UpdateInfo{QStringLiteral("4.1.0"), QStringLiteral("2026-02-01"), notes,
                                                         server->url("/files/setup.exe"), mandatory}});
    }
    // The root gets its size explicitly along with the window, and the pause lets the layout
    // follow before anything is measured. It may be called before a scene is loaded.
    void resize(QmlHarness &h, int w, int height)
    {
        h.window()->resize(w, height);
        if (h.root())
            h.root()->setSize(QSizeF(w, height));
        h.settle(50);
    }

    // Both belong to the container and are valid only until TearDown resets it.
    UpdateCheckNotifier *check = nullptr;
    InstallerDownloadNotifier *download = nullptr;
    QList<int> exits;
};

} // namespace

// Follows an optional release from no banner at all to a dismissed one. The banner takes no height
// while it has nothing to show, so height is the measure throughout.
TEST_F(UpdateScreens, TheBannerShowsTheReleaseInTheColoursOfItsKind)
{
    QmlHarness h;
    h.window()->resize(1280, 720);
    ASSERT_TRUE(h.load(homeScene)) << h.error().toStdString();
    resize(h, 1280, 720);
    QQuickItem *banner = h.find("banner");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->height(), 0) << "nothing while no release is known";

    // A release that arrives after the slide-in shows at once, full size.
    h.settle(400);
    // Six lines of notes against room for two, so that the shortening has something to cut.
    offer(QStringLiteral("Lecture plus fluide\nGuide plus rapide\nCorrections\nLigne 4\nLigne 5\nLigne 6"), false);
    h.settle(50);
    QQuickItem *body = h.find("bannerBody");
    ASSERT_TRUE(body);
    EXPECT_GT(banner->height(), 40);
    // The height is rounded to a whole number, so what lies below the banner starts on a full
    // pixel.
    EXPECT_EQ(banner->height(), std::round(body->implicitHeight()));
    EXPECT_EQ(h.find("bannerTitle")->property("text").toString(), QStringLiteral("Mise à jour disponible — v4.1.0"));
    EXPECT_EQ(h.find("bannerNotes")->property("lineCount").toInt(), 2) << "notes keep to two lines";
    // The text itself is shortened after the second line and given the ellipsis; "Corrections" and
    // the lines after it are gone.
    EXPECT_TRUE(h.find("bannerNotes")->property("text").toString().endsWith(QStringLiteral("Guide plus rapide…")));
    QQuickItem *close = h.find("bannerClose");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isVisible());
    // Sampled in the middle, 4 units above the lower edge, to meet background and not text.
    // Comparing blue with red by a margin of 60 leaves the exact shade free to change.
    const QColor optional = colourAt(h.window(), body, {body->width() / 2, body->height() - 4});
    EXPECT_GT(optional.blue(), optional.red() + 60) << qPrintable(optional.name());
    save(h.window(), "update_banner_1280x720");

    h.click(h.find("bannerInstall"));
    // The button only emits `openUpdateTab`, counted by the scene; the banner itself starts no
    // download.
    EXPECT_EQ(h.root()->property("opened").toInt(), 1);

    // Closing folds it up and it stays away, also when the check answers again.
    h.click(close);
    EXPECT_TRUE(banner->property("folding").toBool());
    // Folding is animated, so the height has to be waited for; `folding` falls back to false once
    // the animation is over.
    ASSERT_TRUE(waitFor([&] { return banner->height() == 0; }, 3s));
    ASSERT_TRUE(waitFor([&] { return !banner->property("folding").toBool(); }));
    // The same version again with other notes: the dismissal must outlast a newly published state,
    // or each later check would bring the banner back.
    offer(QString(), false);
    h.settle(50);
    EXPECT_EQ(banner->height(), 0);
}

// The release is published before the scene is built, unlike in the test above, so the banner
// starts with something to show and plays its slide-in.
TEST_F(UpdateScreens, AMandatoryReleaseIsRedAndCannotBeClosed)
{
    offer(QString(), true);
    QmlHarness h;
    ASSERT_TRUE(h.load(homeScene)) << h.error().toStdString();
    resize(h, 960, 540);
    QQuickItem *banner = h.find("banner");
    // `reveal` has to reach 1.0 before measuring, since a height above zero is already true in the
    // middle of the animation.
    ASSERT_TRUE(waitFor([&] { return banner->height() > 0 && banner->property("reveal").toDouble() == 1.0; }, 3s))
        << "it slides in when first built with a release there";
    EXPECT_FALSE(h.find("bannerNotes")->isVisible()) << "empty notes: one line";
    EXPECT_FALSE(h.find("bannerClose")->isVisible());
    QQuickItem *body = h.find("bannerBody");
    const QColor mandatory = colourAt(h.window(), body, {body->width() / 2, body->height() - 4});
    EXPECT_GT(mandatory.red(), mandatory.blue() + 60) << qPrintable(mandatory.name());
    save(h.window(), "update_banner_mandatory_960x540");

    // Calls the function directly, since the hidden button can't be clicked: the refusal must lie
    // in `close` itself. The half second gives a fold the time to show if one had started.
    QMetaObject::invokeMethod(banner, "close");
    h.settle(500);
    EXPECT_GT(banner->height(), 0);

    // A forced check hides it until its answer comes.
    check->publish(UpdateCheckState{true, std::nullopt});
    h.settle(20);
    EXPECT_EQ(banner->height(), 0);
}

TEST_F(UpdateScreens, TheTabFollowsTheCheckAndTheDownload)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(tabScene)) << h.error().toStdString();
    resize(h, 1280, 720);
    EXPECT_EQ(h.find("currentVersion")->property("text").toString(), QStringLiteral("KELM PRO v4.0"));
    ASSERT_TRUE(h.find("upToDate")) << "no release: the up-to-date row";
    save(h.window(), "update_tab_uptodate_1280x720");
    // Without an update host nothing was asked: the row says so instead.
    check->publish(UpdateCheckState{false, std::nullopt, true});
    // `find` returns null for a row that doesn't exist, so the rows are created and removed with
    // the state, not merely hidden, and have to be waited for.
    ASSERT_TRUE(waitFor([&] { return h.find("notSetUp") != nullptr; }, 3s));
    EXPECT_TRUE(h.find("notSetUp")->property("text").toString().contains(QStringLiteral("configur")));
    EXPECT_EQ(h.find("upToDate"), nullptr);
    check->publish(UpdateCheckState{false, std::nullopt});
    ASSERT_TRUE(waitFor([&] { return h.find("upToDate") != nullptr; }, 3s));

    // The check button runs a forced check: spinner and disabled button while it runs.
    set(SettingsKeys::updateHost.name, server->hostAndPort());
    // SetUp gave the test client only to the download. Without this and the host set above, the
    // button's check could not get an answer from the loopback server.
    check->setTransport(transport());
    // The 300 ms delay holds the check open long enough for the spinner and the disabled button to
    // be seen after the click.
    server->on("/updates/latest.json",
               ScriptedResponse::json(QStringLiteral(R"({"version":"4.1.0","date":"1 février 2026","notes":"Lecture plus fluide.\nGuide chargé deux fois plus vite.\nCorrections diverses.","download_url":"%1","mandatory":true})")
                                          .arg(server->url("/files/setup.exe"))
                                          .toUtf8())
                   .delayed(300ms));
    h.click(h.find("checkButton"));
    EXPECT_TRUE(h.find("checking")->isVisible());
    EXPECT_FALSE(h.find("checkButton")->property("enabledState").toBool());
    ASSERT_TRUE(waitFor([&] { return h.find("releaseVersion") != nullptr; }, 10s));
    h.settle(50);
    EXPECT_EQ(h.find("releaseVersion")->property("text").toString(), QStringLiteral("v4.1.0"));
    EXPECT_TRUE(h.find("mandatoryBadge")->isVisible());
    EXPECT_TRUE(h.find("installNote")->isVisible());
    EXPECT_FALSE(h.find("progressRow")->isVisible());
    save(h.window(), "update_tab_release_1280x720");

    // A third of the installer in: a third of the bar and "33%".
    download->publish({DownloadState::downloading, 333'333.0 / 1'000'000.0, std::nullopt});
    h.settle(20);
    EXPECT_TRUE(h.find("progressRow")->isVisible());
    EXPECT_EQ(h.find("percent")->property("text").toString(), QStringLiteral("33%"));
    // Disabled while downloading, so a second click can't start another download on top of the
    // first.
    EXPECT_FALSE(h.find("installButton")->property("enabledState").toBool());
    EXPECT_FALSE(h.find("installNote")->isVisible());
    resize(h, 960, 540);
    save(h.window(), "update_tab_downloading_960x540");

    // On this system the install button ends in the error state with a plain reason.
    download->publish({});
    h.settle(20);
    h.click(h.find("installButton"));
    ASSERT_TRUE(waitFor([&] { return download->value().state == DownloadState::error; }));
    h.settle(20);
    EXPECT_TRUE(h.find("errorRow")->isVisible());
    EXPECT_EQ(h.find("errorText")->property("text").toString(),
              QStringLiteral("L'installation automatique n'est possible que sous Windows."));
    // An error leaves the button usable, so the user can try again.
    EXPECT_TRUE(h.find("installButton")->property("enabledState").toBool());
    save(h.window(), "update_tab_error_960x540");
    // The failed installation must leave the application running: the exit function was never
    // called.
    EXPECT_TRUE(exits.isEmpty());
}
