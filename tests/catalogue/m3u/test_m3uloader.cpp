/*
 * Drives the playlist loader from its three sources: an HTTP address, a file on disk and bytes
 * already in memory. Each gives either a list of items or an error with a message, and a download
 * or a background parse must give the same ids as a direct parse of the same bytes. A loopback
 * server plays the failures: bad status, wrong content, cut or stalled bodies. Playlist addresses
 * can carry a password in the query or the user info, so download errors are searched for it as
 * well.
 */
#include "catalogue/m3u/m3uloader.h"
#include "catalogue/m3u/m3uparser.h"

#include "support/loopbackhttpserver.h"
#include "support/qtprinters.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

const QByteArray kPlaylist = "#EXTM3U\n"
                             "#EXTINF:-1 tvg-id=\"a.fr\" group-title=\"News\",A\nhttp://s/a.ts\n"
                             "#EXTINF:-1 group-title=\"Sport\",B\nhttp://s/b.ts\n";

const QString kAccount = QStringLiteral("profile-7");

QStringList idsOf(const ContentList &items)
{
    QStringList ids;
    for (const auto &item : items)
        ids << item->id;
    return ids;
}

// KELM_SOURCE_DIR has to be a string literal set by the build, as it is joined to the path at
// compile time.
QString fixturePath(const char *name)
{
    return QStringLiteral(KELM_SOURCE_DIR "/tests/data/m3u/") + QLatin1String(name);
}

// Xtream-style playlist address with the password in the query.
QString playlistAddress(const LoopbackHttpServer &server)
{
    return server.url(QStringLiteral("/get.php?username=alice&password=s3cr3tPass&type=m3u_plus"));
}

TEST(M3uFetch, DownloadsAndParsesWithStableIds)
{
    LoopbackHttpServer server;
    server.on(QStringLiteral("/get.php"), ScriptedResponse::text(kPlaylist));

    const Result<ContentList> items = runTask(fetchM3u(playlistAddress(server), kAccount));
    ASSERT_TRUE(items.ok()) << items.errorMessage().toStdString();
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0]->name, QStringLiteral("A"));
    EXPECT_EQ((*items)[1]->group, QStringLiteral("Sport"));
    // Both loads get the same bytes and account, so the ids must not depend on the address they
    // were fetched from.
    const Result<ContentList> local = parseM3u(QByteArrayView(kPlaylist), kAccount);
    EXPECT_EQ(idsOf(*items), idsOf(*local));

    const RecordedRequest request = server.lastRequest();
    EXPECT_EQ(request.method, QByteArray("GET"));
    // Hiding the password is for shown text only; the request itself still has to carry it.
    EXPECT_EQ(request.queryItem(QStringLiteral("password")), QStringLiteral("s3cr3tPass"));
}

TEST(M3uFetch, BadAnswersAreErrorsThatHideThePassword)
{
    struct Case {
        const char *label;
        ScriptedResponse response;
        // Null where the wording of the error is left open; the case must still fail and hide the
        // password.
        const char *expectedInMessage;
    };
    // The 404 case carries a valid playlist, so it passes only if the status counts before the
    // body. The byte E9 is é in Latin-1 and does not form a UTF-8 character with the line break
    // after it. The last body is over 4000 bytes long and cut after 20: a partial download must be
    // an error, not a shorter list.
    const Case cases[] = {
        {"not found, even with a playlist body", ScriptedResponse::text(kPlaylist, 404), "404"},
        {"server error", ScriptedResponse::withStatus(503, "busy"), "503"},
        {"web page instead of a playlist",
         ScriptedResponse::text("\n<!DOCTYPE html><html><body>Account expired</body></html>", 200, "text/html"),
         "n'est pas une playlist"},
        {"empty body", ScriptedResponse::text(""), "Aucune chaîne"},
        {"header only", ScriptedResponse::text("#EXTM3U\n"), "Aucune chaîne"},
        {"not UTF-8", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,Caf\xE9\nhttp://s/a\n"), "UTF-8"},
        {"connection dropped", ScriptedResponse::drop(), nullptr},
        {"body cut short", ScriptedResponse::text(kPlaylist + QByteArray(4000, '\n')).closeAfter(20), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackHttpServer server;
        server.on(QStringLiteral("/get.php"), c.response);
        const Result<ContentList> items = runTask(fetchM3u(playlistAddress(server), kAccount));
        ASSERT_FALSE(items.ok());
        const QString message = items.errorMessage();
        EXPECT_FALSE(message.contains(QLatin1String("s3cr3tPass"))) << message.toStdString();
        if (c.expectedInMessage)
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.expectedInMessage))) << message.toStdString();
    }
}

TEST(M3uFetch, PasswordInTheUserInfoIsHiddenToo)
{
    LoopbackHttpServer server;
    server.on(QStringLiteral("/list.m3u"), ScriptedResponse::withStatus(401));
    server.on(QStringLiteral("/gone.m3u"), ScriptedResponse::drop());
    // The second password holds characters with a meaning in URLs; its % is written %25 when
    // encoded. The plain and the encoded spelling therefore differ, and neither may show.
    for (const QString &password : {QStringLiteral("hunter2!"), QStringLiteral("p@ss%w:rd")}) {
        for (const char *path : {"/list.m3u", "/gone.m3u"}) {
            SCOPED_TRACE(path);
            QUrl url(server.url(QLatin1String(path)));
            url.setUserName(QStringLiteral("bob"));
            url.setPassword(password);
            const QString encoded = url.password(QUrl::FullyEncoded);

            // toString() keeps the password, so the loader does receive it.
            const Result<ContentList> items = runTask(fetchM3u(url.toString(), kAccount));
            ASSERT_FALSE(items.ok());
            const QString message = items.errorMessage();
            EXPECT_FALSE(message.contains(password) || message.contains(encoded)) << message.toStdString();
            const QString shown = shownPlaylistAddress(url.toString());
            EXPECT_FALSE(shown.contains(password) || shown.contains(encoded)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QLatin1String("bob"))) << shown.toStdString();
        }
    }
}

TEST(M3uFetch, AServerThatStopsSendingEndsTheDownload)
{
    LoopbackHttpServer server;
    server.on(QStringLiteral("/get.php"), ScriptedResponse::text(kPlaylist).stallAfter(10));
    M3uLoadOptions options;
    // 300 ms without data should end the download. The 5000 ms bound below leaves room for a slow
    // machine and still lies under the 10 s limit given to runTask.
    options.http.idleTimeout = 300ms;

    QElapsedTimer timer;
    timer.start();
    const Result<ContentList> items = runTask(fetchM3u(playlistAddress(server), kAccount, options), 10s);
    ASSERT_FALSE(items.ok());
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(items.errorMessage().contains(QLatin1String("s3cr3tPass")));
}

TEST(M3uFetch, OversizedPlaylistsAreRefused)
{
    LoopbackHttpServer server;
    // kPlaylist is 115 bytes, so the body is 5750: over the limit of 1000, and exactly at the
    // second limit, which must still be accepted.
    server.on(QStringLiteral("/get.php"), ScriptedResponse::text(kPlaylist.repeated(50)));
    M3uLoadOptions options;
    options.maxBytes = 1000;
    EXPECT_FALSE(runTask(fetchM3u(playlistAddress(server), kAccount, options)).ok());
    options.maxBytes = kPlaylist.size() * 50;
    EXPECT_TRUE(runTask(fetchM3u(playlistAddress(server), kAccount, options)).ok());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("big.m3u")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPlaylist.repeated(50));
    // Closing writes out buffered bytes, so the reader finds the whole file.
    file.close();
    options.maxBytes = 1000;
    EXPECT_FALSE(runTask(readM3uFile(file.fileName(), kAccount, options)).ok());
    options.maxBytes = kPlaylist.size() * 50;
    EXPECT_TRUE(runTask(readM3uFile(file.fileName(), kAccount, options)).ok());
}

TEST(M3uFetch, AddressThatIsNotAUrlIsAnError)
{
    const Result<ContentList> items = runTask(fetchM3u(QStringLiteral("http://"), kAccount));
    EXPECT_FALSE(items.ok());
}

TEST(M3uFile, ReadsALocalPlaylist)
{
    const Result<ContentList> items = runTask(readM3uFile(fixturePath("example.m3u8"), kAccount));
    ASSERT_TRUE(items.ok()) << items.errorMessage().toStdString();
    EXPECT_EQ(items->size(), 50u);
}

TEST(M3uFile, UnreadableOrEmptyFilesAreErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed when the QFile goes out of scope, before its path is used. A failed open
    // is only an EXPECT because the ASSERT macros cannot be used in a function that returns a
    // value.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString cases[] = {
        dir.filePath(QStringLiteral("missing.m3u")),
        write("latin1.m3u", "#EXTM3U\n#EXTINF:-1,T\xE9l\xE9\nhttp://s/a\n"),
        write("header.m3u", "#EXTM3U\n"),
        dir.path(), // a folder
    };
    for (const QString &path : cases) {
        SCOPED_TRACE(path.toStdString());
        const Result<ContentList> items = runTask(readM3uFile(path, kAccount));
        ASSERT_FALSE(items.ok());
        EXPECT_FALSE(items.errorMessage().isEmpty());
    }
}

TEST(M3uBackgroundParse, GivesTheSameItemsAsTheDirectParse)
{
    const Result<ContentList> items = runTask(parseM3uInBackground(kPlaylist, kAccount));
    ASSERT_TRUE(items.ok());
    EXPECT_EQ(idsOf(*items), idsOf(*parseM3u(QByteArrayView(kPlaylist), kAccount)));

    // The byte 0xFF occurs nowhere in valid UTF-8, so this shows that a parse error comes back
    // from the background as well.
    const Result<ContentList> bad = runTask(parseM3uInBackground(QByteArray("\xFF\xFE#EXTM3U"), kAccount));
    EXPECT_FALSE(bad.ok());
}

} // namespace
