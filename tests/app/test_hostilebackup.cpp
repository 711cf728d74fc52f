// A backup file shared by someone else, restored in the running app: it changes neither whom
// the app trusts (no update service, no stored manifest, so no banner offering an installer at
// the next start) nor the folders it writes to without the user's word, and it does not open
// the parental lock, which keeps its groups out of every list.

#include "catalogue/views/categorytexts.h"
#include "catalogue/views/selectedcategory.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/profiles/profilesnotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "features/settings/settingsscreencontroller.h"
#include "features/update/updatechecknotifier.h"

#include "approot.h"
#include "../features/settings/settingsdata.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Channels of two groups, "TV" and "Adultes", in a playlist beside the data folder.
QString writeTwoGroupPlaylist()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/../two.m3u");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\n");
    for (int i = 0; i < 3; ++i)
        file.write(QStringLiteral("#EXTINF:-1 group-title=\"TV\",Chaine %1\nhttp://s.test/tv%1.ts\n").arg(i).toUtf8());
    for (int i = 0; i < 2; ++i)
        file.write(QStringLiteral("#EXTINF:-1 group-title=\"Adultes\",Nuit %1\nhttp://s.test/a%1.ts\n").arg(i).toUtf8());
    return QFileInfo(path).absoluteFilePath();
}

const QByteArray hostileBackup =
    R"({"version":1,"favorites":[],"settings":{"update_host":"evil.test","update_publisher":"Evil Ltd",)"
    R"("last_update_info":"{\"version\":\"99.0.0\",\"mandatory\":true,\"notes\":\"Urgent\",)"
    R"(\"url\":\"https://evil.test/setup.exe\"}","download_path":"/tmp/drop","parental_active":false,)"
    R"("locked_groups":[],"sidebar_autohide_delay":5}})";

} // namespace

TEST_F(AppRoot, ASharedBackupRestoredInTheAppChangesNeitherTrustNorTheLock)
{
    prepare([](BoxStore &store) {
        ASSERT_TRUE(store.open(BoxNames::profiles).ok());
        ASSERT_TRUE(store.open(BoxNames::settings).ok());
        Settings settings(&store);
        (void)settings.write(SettingsKeys::parentalActive, true);
        (void)settings.write(SettingsKeys::lockedGroups, QStringList{QStringLiteral("Adultes")});
    });
    const QString playlist = writeTwoGroupPlaylist();
    const QString backup = data.filePath(QStringLiteral("../partage.iptv"));
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(hostileBackup.toBase64());
    file.close();

    start();
    ASSERT_TRUE(runTask(startup->container().get(profilesProvider).addProfile("Salon", {}, {}, {}, playlist, {})).ok());
    ASSERT_TRUE(accountScreenShown());
    key(Qt::Key_Return);
    ASSERT_TRUE(homeShown());
    // The lock keeps the locked group out of "all channels".
    startup->container().get(selectedCategoryProvider).select(AllLiveCategory);
    ASSERT_TRUE(waitFor([&] { auto *g = item("homeGrid"); return g && g->property("count").toInt() == 3; }));

    // The settings screen, restore from the shared file; the user keeps their folders.
    QObject *sidebar = object("homeSidebar")->property("controller").value<QObject *>();
    QMetaObject::invokeMethod(sidebar, "openToolEntry", Q_ARG(QString, QStringLiteral("settings")));
    SettingsScreenController *settingsScreen = nullptr;
    ASSERT_TRUE(waitFor([&] {
        settingsScreen = qobject_cast<SettingsScreenController *>(object("settingsController"));
        return settingsScreen != nullptr;
    }));
    auto dialogs = std::make_shared<OpenDialog>();
    dialogs->answer = backup;
    settingsScreen->setFileDialogs(dialogs);
    QSignalSpy asked(settingsScreen, &SettingsScreenController::restoreFoldersRequested);
    settingsScreen->restoreConfig();
    ASSERT_TRUE(waitFor([&] { return asked.count() == 1; }));
    settingsScreen->answerRestoreFolders(false);
    auto *bar = item("messageBar");
    ASSERT_TRUE(waitFor([&] { return bar->property("text").toString().startsWith(QStringLiteral("OK")); }));
    EXPECT_EQ(bar->property("text").toString(),
              QStringLiteral("OK — Non repris : update_host, update_publisher, last_update_info, parental_active, "
                             "locked_groups · Dossiers gardés : Téléchargements"));
    grabTo("restore-hostile-backup");
    const Settings settings(startup->container().boxStore());
    EXPECT_TRUE(settings.read(SettingsKeys::updateHost).value().isEmpty());
    EXPECT_FALSE(settings.read(SettingsKeys::lastUpdateInfo).value().has_value());
    EXPECT_TRUE(settings.read(SettingsKeys::downloadPath).value().isEmpty());
    EXPECT_TRUE(settings.read(SettingsKeys::parentalActive).value());
    EXPECT_EQ(settings.read(SettingsKeys::sidebarAutohideDelay).value(), 5) << "the rest is restored";

    // The next start: no banner offers an installer, and the lock still holds.
    startup.reset();
    start();
    ASSERT_TRUE(accountScreenShown());
    key(Qt::Key_Return);
    ASSERT_TRUE(homeShown());
    startup->container().get(selectedCategoryProvider).select(AllLiveCategory);
    ASSERT_TRUE(waitFor([&] { auto *g = item("homeGrid"); return g && g->property("count").toInt() == 3; }));
    UpdateCheckNotifier &check = startup->container().get(updateCheckProvider);
    ASSERT_TRUE(waitFor([&] { return !check.value().loading; }));
    EXPECT_FALSE(check.value().info.has_value());
    // The banner's body is always built; the banner shows it only for a release to offer.
    auto *body = item("bannerBody");
    ASSERT_TRUE(body && body->parentItem());
    QObject *banner = body->parentItem()->property("controller").value<QObject *>();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->property("shown").toBool());
    EXPECT_EQ(body->parentItem()->height(), 0.0);
}
