/*
 * Runs the folder listing and the scan against real temporary trees. The listing gives video paths
 * in a fixed order and the folders it could not read; the scan gives one item per path in that
 * order, filled in with metadata when it is handed a client that finds the title. Here that client
 * talks to a fake server, and a null client means no metadata. The permission test relies on Linux
 * system calls.
 */
#include "catalogue/views/localcategories.h"
#include "catalogue/local/localmediafiles.h"
#include "catalogue/local/localmediascan.h"
#include "catalogue/metadata/tmdbclient.h"

#include "support/faketmdbserver.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <thread>

using namespace kelm;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Makes the parent folders first, since opening a file does not. A failing ASSERT_TRUE leaves only
// this helper, so the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

void link(const QString &target, const QString &linkPath)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()), 0)
        << linkPath.toStdString();
}

// A library as people keep one: films, a series in nested folders, subtitles, partial
// downloads, a hidden file, links to a file, to nowhere and back to the top.
class MediaTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        for (const char *f : {"Alien.1979.mkv", "notes.txt", "clip.mov", ".hidden.mkv", "Partial.mkv.part",
                              "UPPER.AVI", "Series/Show/Season 1/Show.S01E02.mkv",
                              "Series/Show/Season 1/Show.S01E01.mkv", "Series/Show/Season 1/Show.S01E01.srt",
                              "Films/b.ts", "Films/v2.0/Heat.1995.mp4"})
            touch(root + u'/' + QString::fromUtf8(f));
        QDir(root).mkpath(u"empty"_s);
        link(root + u"/Alien.1979.mkv"_s, root + u"/Films/alias.mp4"_s);
        link(root + u"/nowhere.mkv"_s, root + u"/Films/dangling.mkv"_s);
        // A walk that did not remember the folders it had visited would go round through this link
        // again and again.
        link(root, root + u"/Films/loop"_s);
        // This name sorts after Series, so the episodes are expected under Series and not a second
        // time under the link.
        link(root + u"/Series"_s, root + u"/Series again"_s);
    }

    // Sorted by name within each folder, with subfolders in their place among the files: Films
    // comes between Alien.1979.mkv and UPPER.AVI. Links to folders add nothing, but the link
    // alias.mp4 is listed beside the film it points to.
    QStringList expectedFiles() const
    {
        QStringList out;
        for (const char *f : {"Alien.1979.mkv", "Films/alias.mp4", "Films/b.ts", "Films/v2.0/Heat.1995.mp4",
                              "Series/Show/Season 1/Show.S01E01.mkv", "Series/Show/Season 1/Show.S01E02.mkv",
                              "UPPER.AVI"})
            out << root + u'/' + QString::fromUtf8(f);
        return out;
    }

    QTemporaryDir m_dir;
    QString root;
};

TEST(LocalMediaFile, KnowsTheFourVideoExtensionsInAnyCase)
{
    for (const char *yes : {"a.mp4", "a.MKV", "/x/a.Avi", "a.b.ts"})
        EXPECT_TRUE(isLocalMediaFile(QString::fromUtf8(yes))) << yes;
    // The whole last suffix has to match: a.tsx only begins like ts, and mkv has no dot before it.
    for (const char *no : {"clip.mov", "a.mkv.part", "a.tsx", "mkv", "a.wmv", ""})
        EXPECT_FALSE(isLocalMediaFile(QString::fromUtf8(no))) << no;
}

TEST_F(MediaTree, ListsVideoFilesDepthFirstFollowingLinksOnce)
{
    const LocalMediaListing listing = listLocalMediaFiles(root);
    EXPECT_EQ(listing.files, expectedFiles());
    EXPECT_TRUE(listing.skippedFolders.isEmpty()) << listing.skippedFolders.join(u", ").toStdString();
}

TEST(LocalMediaListingEdges, MissingOrEmptyFolderGivesNothing)
{
    EXPECT_TRUE(listLocalMediaFiles(u"/no/such/folder/anywhere"_s).files.isEmpty());
    // QDir takes an empty path as the current directory, but no files are expected here.
    EXPECT_TRUE(listLocalMediaFiles(QString()).files.isEmpty());
    QTemporaryDir empty;
    EXPECT_TRUE(listLocalMediaFiles(empty.path()).files.isEmpty());
    // A file given as the folder is not a folder.
    touch(empty.path() + u"/a.mkv"_s);
    EXPECT_TRUE(listLocalMediaFiles(empty.path() + u"/a.mkv"_s).files.isEmpty());
}

// Runs `work` on a thread of its own that obeys file permissions even when the tests run as
// root: capabilities are per thread on Linux, so dropping the two that bypass permission checks
// leaves the rest of the process alone.
bool runObeyingPermissions(const std::function<void()> &work)
{
    bool dropped = true;
    // The captured references stay valid because the thread is joined before this function
    // returns; the join also makes what it wrote visible to the caller.
    std::thread thread([&] {
        if (::geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            // Version 3 passes the capability sets as two 32-bit blocks, so the array needs two
            // entries. Both capabilities have numbers below 32 and so sit in the first block: bits
            // 1 and 2, a mask of 6.
            __user_cap_data_struct data[2] = {};
            // The work is not run when capabilities cannot be read or dropped, as its result would
            // then prove nothing; the caller sees false.
            if (::syscall(SYS_capget, &header, data) != 0) {
                dropped = false;
                return;
            }
            data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            if (::syscall(SYS_capset, &header, data) != 0) {
                dropped = false;
                return;
            }
        }
        work();
    });
    thread.join();
    return dropped;
}

TEST_F(MediaTree, UnreadableFolderIsLeftOutAndTheRestListed)
{
    const QString locked = root + u"/Series/Show"_s;
    ASSERT_TRUE(QFile::setPermissions(locked, {}));

    LocalMediaListing listing;
    LocalMediaListing lockedRoot;
    ASSERT_TRUE(runObeyingPermissions([&] {
        listing = listLocalMediaFiles(root);
        lockedRoot = listLocalMediaFiles(locked);
    }));
    // Rights come back before the checks so that the temporary folder can be removed at the end.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QStringList expected = expectedFiles();
    expected.removeIf([&](const QString &f) { return f.startsWith(locked); });
    EXPECT_EQ(listing.files, expected) << "one unreadable folder must not empty the whole scan";
    // The folder can also be reached through the links "loop" and "Series again", but it is
    // reported once.
    EXPECT_EQ(listing.skippedFolders, QStringList{locked});
    EXPECT_TRUE(lockedRoot.files.isEmpty());
}

TEST_F(MediaTree, ScanBuildsFilmAndEpisodeItemsWithStableIds)
{
    const ContentList items = QCoro::waitFor(scanLocalFolder(root, nullptr));
    ASSERT_EQ(items.size(), 7u);

    QStringList names;
    for (const ContentItemPtr &item : items)
        names << item->name;
    EXPECT_EQ(names, (QStringList{u"Alien.1979.mkv"_s, u"alias.mp4"_s, u"b.ts"_s, u"Heat.1995.mp4"_s,
                                  u"Show.S01E01.mkv"_s, u"Show.S01E02.mkv"_s, u"UPPER.AVI"_s}));
    EXPECT_EQ(items[4]->group, LocalSeriesGroup);
    EXPECT_EQ(items[4]->extra.text(u"series_name"), u"Show");
    EXPECT_EQ(items[5]->extra.text(u"episode"), u"2");
    EXPECT_EQ(items[0]->group, LocalFilmsGroup);
    EXPECT_EQ(items[0]->url, u"file://"_s + root + u"/Alien.1979.mkv"_s);
    EXPECT_EQ(localCategories(items), (QStringList{LocalFilmsGroup, LocalSeriesGroup}));

    // A rescan gives every file the id it had, so what the user attached to it survives.
    const ContentList again = QCoro::waitFor(scanLocalFolder(root, nullptr));
    ASSERT_EQ(again.size(), items.size());
    QSet<QString> ids;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(again[i]->id, items[i]->id);
        ids.insert(items[i]->id);
    }
    // The link alias.mp4 and the film it points to count as two files with two ids.
    EXPECT_EQ(ids.size(), 7) << "every file has its own id";

    // The same folder scanned for another account gets ids of its own.
    const ContentList otherAccount = QCoro::waitFor(scanLocalFolder(root, nullptr, u"profile-2"_s));
    EXPECT_NE(otherAccount[0]->id, items[0]->id);
}

TEST(LocalMediaScanEdges, MissingFolderGivesAnEmptyList)
{
    EXPECT_TRUE(QCoro::waitFor(scanLocalFolder(u"/no/such/folder"_s, nullptr)).empty());
}

TEST(LocalMediaScanEdges, EpisodesOnlyFolderHasOnlyTheSeriesCategory)
{
    QTemporaryDir dir;
    touch(dir.path() + u"/Dark.S01E01.mkv"_s);
    touch(dir.path() + u"/Dark s1x2.avi"_s);
    const ContentList items = QCoro::waitFor(scanLocalFolder(dir.path(), nullptr));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(localCategories(items), QStringList{LocalSeriesGroup});
}

// The server is given results for Dark and Heat; nothing is added for Inconnu, which stands for a
// title without metadata. Each test makes its own client from these settings, so a test can also
// destroy it early. The poster path /dark.jpg is expected behind imageBase and the size folder
// /t/p/w500.
class LocalScanWithMetadata : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *f : {"Dark/Dark.S01E01.mkv", "Dark/Dark.S01E02.mkv", "Dark/dark s2x1.avi",
                              "Heat.1995.1080p.mkv", "Inconnu.2020.mp4"})
            touch(dir.path() + u'/' + QString::fromUtf8(f));
        server.addResults(u"Dark"_s, "[" + test::FakeTmdbServer::series(u"Dark"_s, u"2017-12-01"_s, u"/dark.jpg"_s) + "]");
        server.addResults(u"Heat"_s, "[" + test::FakeTmdbServer::film(u"Heat (1995)"_s, u"1995-12-15"_s, u"/heat.jpg"_s) + "]");
        settings.apiBase = server.apiBase();
        settings.imageBase = u"https://images.test"_s;
        settings.apiKey = QString::fromLatin1(test::FakeTmdbServer::ApiKey);
    }

    QTemporaryDir dir;
    test::FakeTmdbServer server;
    TmdbSettings settings;
};

TEST_F(LocalScanWithMetadata, EnrichesItemsAndAsksOncePerTitle)
{
    TmdbClient tmdb(settings, nullptr);
    const ContentList items = test::runTask(scanLocalFolder(dir.path(), &tmdb), 20s);
    ASSERT_EQ(items.size(), 5u);

    // The Dark folder first ("dark s2x1" sorts before "Dark.S01"), then the films.
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(items[i]->extra.text(u"series_name"), u"Dark") << i;
        EXPECT_EQ(items[i]->logo, std::optional<QString>(u"https://images.test/t/p/w500/dark.jpg"_s));
        EXPECT_EQ(items[i]->extra.text(u"year"), u"2017");
    }
    EXPECT_EQ(items[1]->name, u"Dark.S01E01.mkv") << "episodes keep their file name";
    EXPECT_EQ(items[3]->name, u"Heat (1995)");
    EXPECT_EQ(items[3]->extra.text(u"cover"), u"https://images.test/t/p/w500/heat.jpg");
    EXPECT_EQ(items[4]->name, u"Inconnu.2020.mp4") << "no metadata: the file name";
    EXPECT_FALSE(items[4]->extra.contains(u"plot"));

    // Without a cache every file asks; in file order, one at a time.
    QStringList queries;
    for (const test::RecordedRequest &r : server.searches())
        queries << r.queryItem(u"query"_s);
    // The year and quality tags are gone from the query: Heat.1995.1080p.mkv asks for Heat. Three
    // files of one series give three searches, the first in the spelling of its own file.
    EXPECT_EQ(queries, (QStringList{u"dark"_s, u"Dark"_s, u"Dark"_s, u"Heat"_s, u"Inconnu"_s}));
}

TEST_F(LocalScanWithMetadata, ClientGoneMidScanLeavesItemsWithoutMetadata)
{
    // The delay holds the first answer back, so the client can be destroyed while the scan is
    // still waiting for it.
    server.answerAllWith(test::ScriptedResponse::json(R"({"results":[]})").delayed(200ms));
    auto tmdb = std::make_unique<TmdbClient>(settings, nullptr);
    // QCoro tasks run at once up to their first suspension, so the scan is under way before
    // anything awaits it. It is given a plain pointer and does not own the client.
    QCoro::Task<ContentList> scan = scanLocalFolder(dir.path(), tmdb.get());
    ASSERT_TRUE(server.http().waitForRequests(1));
    tmdb.reset();

    const auto items = test::tryRunTask(std::move(scan), 10s);
    ASSERT_TRUE(items.has_value()) << "the scan must end when the metadata client goes";
    ASSERT_EQ(items->size(), 5u);
    EXPECT_EQ(items->at(3)->name, u"Heat.1995.1080p.mkv");
    // Only the first of the five files got to ask; the other four must not reach for the destroyed
    // client.
    EXPECT_EQ(server.searchCount(), 1);
}

} // namespace
