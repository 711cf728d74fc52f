#include "catalogue/local/localmediascan.h"
#include "catalogue/m3u/m3uloader.h"
#include "catalogue/metadata/tmdbclient.h"
#include "catalogue/sources/cataloguesource.h"
#include "core/records/profile.h"

#include "support/fakextreamserver.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

Profile m3uProfile(const QString &value)
{
    return Profile(std::nullopt, QStringLiteral("Compte"), QString(), QString(), QString(), value);
}

QString write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

const QByteArray Playlist = "#EXTM3U\n#EXTINF:-1 group-title=\"G\",Une\nhttp://s.test/1.ts\n";

// A temporary folder holding a playlist file and a folder with one film.
struct LocalFiles {
    QTemporaryDir dir;
    QString playlistFile = write(dir.filePath(QStringLiteral("list.m3u")), Playlist);
    QString folder = dir.filePath(QStringLiteral("films"));

    LocalFiles()
    {
        EXPECT_TRUE(dir.isValid() && QDir().mkpath(folder));
        write(folder + QStringLiteral("/Alien.1979.mkv"), "x");
    }
};

// Every kind of account goes through the one entry, chosen from the Profile alone.
TEST(CatalogueSource, EachProfileIsLoadedFromTheSourceItNames)
{
    const LocalFiles files;
    const QTemporaryDir &dir = files.dir;
    const QString &playlistFile = files.playlistFile;
    const QString &folder = files.folder;
    QDir().mkpath(dir.filePath(QStringLiteral("linked")));
    ASSERT_TRUE(QFile::link(folder, dir.filePath(QStringLiteral("linked/films"))));

    LoopbackHttpServer http(LoopbackHttpServer::Threading::CallerThread);
    http.on(QStringLiteral("/list.m3u"), ScriptedResponse::text(Playlist));
    FakeXtreamServer xtream;

    struct Case {
        const char *name;
        Profile profile;
        SourceKind kind;
        // Items expected; -1 for an error.
        int items;
    };
    Case cases[] = {
        {"server", Profile(std::nullopt, "X", xtream.host() + "/", xtream.user(), xtream.pass(), http.url("/list.m3u")),
         SourceKind::Xtream, 30},
        {"nothing", m3uProfile(QString()), SourceKind::None, 0},
        {"no value at all", Profile(std::nullopt, "N"), SourceKind::None, 0},
        {"address", m3uProfile(http.url("/list.m3u")), SourceKind::M3uUrl, 1},
        {"file", m3uProfile(playlistFile), SourceKind::M3uFile, 1},
        {"folder", m3uProfile(folder), SourceKind::LocalFolder, 1},
        {"folder through a link", m3uProfile(dir.filePath(QStringLiteral("linked/films"))), SourceKind::LocalFolder, 1},
        {"missing path", m3uProfile(dir.filePath(QStringLiteral("gone.m3u"))), SourceKind::M3uFile, -1},
        // Only a lower-case "http" names an address.
        {"capital scheme", m3uProfile(http.url("/list.m3u").replace(QStringLiteral("http"), QStringLiteral("HTTP"))),
         SourceKind::M3uFile, -1},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sourceKindOf(c.profile), c.kind);
        EXPECT_EQ(makeCatalogueSource(c.profile, {}) == nullptr, c.kind == SourceKind::None);
        const Result<ContentList> items = runTask(fetchProfileItems(c.profile, SourceContext{}));
        if (c.items < 0) {
            EXPECT_FALSE(items.ok());
            continue;
        }
        ASSERT_TRUE(items.ok()) << items.errorMessage().toStdString();
        EXPECT_EQ(int(items->size()), c.items);
        // No account keys from here: the content list adds them on its own copies.
        for (const ContentItemPtr &item : *items)
            EXPECT_EQ(item->extra.contains(u"account_user"), c.kind == SourceKind::Xtream);
    }
    EXPECT_EQ(http.requestCount(QStringLiteral("/list.m3u")), 1) << "the server's own M3U value is not read";
}

// The two settings loads that are no account: the rescue playlist is downloaded only from an
// address, and the global folder is always scanned as a folder. Their ids keep the scopes the
// loads always had (the address; the folder), so favourites and resume positions still match.
TEST(CatalogueSource, SettingsPlaylistAndLocalFolderHaveTheirOwnRules)
{
    const LocalFiles files;
    const QTemporaryDir &dir = files.dir;
    const QString &playlistFile = files.playlistFile;
    const QString &folder = files.folder;
    LoopbackHttpServer http(LoopbackHttpServer::Threading::CallerThread);
    http.on(QStringLiteral("/list.m3u"), ScriptedResponse::text(Playlist));
    const QString address = http.url("/list.m3u");

    struct Case {
        const char *name;
        QString value;
        SourceKind kind;
    };
    const Case playlists[] = {
        {"address", address, SourceKind::M3uUrl},
        // A file picked into the field is not read by the playlist load on its own.
        {"file path", playlistFile, SourceKind::None},
        {"capital scheme", QString(address).replace(QStringLiteral("http"), QStringLiteral("HTTP")), SourceKind::None},
        {"empty", QString(), SourceKind::None},
    };
    for (const Case &c : playlists) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rescuePlaylistKindOf(c.value), c.kind);
        EXPECT_EQ(makeRescuePlaylistSource(c.value, {}) == nullptr, c.kind == SourceKind::None);
    }
    const Result<ContentList> rescue = runTask(makeRescuePlaylistSource(address, {})->loadItems());
    ASSERT_TRUE(rescue.ok()) << rescue.errorMessage().toStdString();
    const Result<ContentList> direct = runTask(fetchM3u(address, address));
    ASSERT_TRUE(direct.ok());
    ASSERT_EQ(rescue->size(), 1u);
    EXPECT_EQ(rescue->front()->id, direct->front()->id) << "ids scoped by the address";

    EXPECT_EQ(makeLocalMediaSource(QString(), {}), nullptr);
    const Result<ContentList> local = runTask(makeLocalMediaSource(folder, {})->loadItems());
    ASSERT_TRUE(local.ok());
    ASSERT_EQ(local->size(), 1u);
    EXPECT_EQ(local->front()->id, runTask(scanLocalFolder(folder, nullptr)).front()->id) << "ids scoped by the folder";
    // A folder that went, or a file named there, gives nothing rather than an error.
    for (const QString &gone : {dir.filePath(QStringLiteral("gone")), playlistFile}) {
        const Result<ContentList> none = runTask(makeLocalMediaSource(gone, {})->loadItems());
        ASSERT_TRUE(none.ok()) << gone.toStdString();
        EXPECT_TRUE(none->empty());
    }
}

} // namespace
