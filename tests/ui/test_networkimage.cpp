/*
 * Exercises image loading from the decoder up to the QML boxes and tiles, against a loopback
 * server with scripted replies. A load is answered from memory, then from disk, then by a fetch,
 * so the tests count requests at the server and clear one layer at a time to see which one
 * answered. The loader and the memory cache are shared by the whole process, while the disk folder
 * and the server belong to a single test. Picture sizes are chosen so that the decoded size tells
 * which source and which cache width were used.
 */
#include "core/images/imagecache.h"
#include "ui/images/imagedecoder.h"
#include "ui/images/imagediskcache.h"
#include "ui/images/imageloader.h"

#include "support/hostilereplies.h"
#include "support/loopbackhttpserver.h"
#include "support/qmlharness.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor("#203040"));
    p.fillRect(QRect(0, 0, width / 2, height), QColor("#E50914"));
    // Painting has to be finished before the image is saved below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ScriptedResponse image(const QByteArray &bytes)
{
    return ScriptedResponse::text(bytes, 200, "image/png");
}

// Every test starts with empty memory and disk caches of its own.
class ImageLoading : public ::testing::Test {
protected:
    // The loader and memory cache outlive a test, so both are reset here: an image left by an
    // earlier test would hide a missing fetch. A failed assertion in this method keeps the test
    // body from running.
    void SetUp() override
    {
        ASSERT_TRUE(cacheDir.isValid());
        ImageCache::instance().clear();
        ImageLoader::instance().setDiskCacheFolder(cacheDir.path() + "/images");
        ASSERT_TRUE(server->isListening());
    }
    void TearDown() override { ImageCache::instance().clear(); }

    // Waits up to 10 s for the load to finish. A width of 0 leaves the choice to the loader, which
    // then decodes at its default cache width.
    Result<QImage> load(const QString &url, int width = 0)
    {
        return runTask(ImageLoader::instance().load(url, width), 10s);
    }

    QTemporaryDir cacheDir;
    // Held by pointer so that a test can destroy the server halfway and see what still loads
    // without it.
    std::unique_ptr<LoopbackHttpServer> server = std::make_unique<LoopbackHttpServer>();
    // At 1200x600 it is wider than the cache widths used here, so a load always scales it: to
    // 300x150 at width 300 and to 150x75 at width 150.
    const QByteArray poster = png(1200, 600);
};

// Both values go into one arg() call, which fills the places in a single pass; percent signs
// inside an address are therefore not taken for further places. The extra text lands inside the
// box's braces, so it must be valid QML property bindings.
QByteArray boxScene(const QString &source, const char *extra = "")
{
    return QStringLiteral(R"qml(
        import QtQuick
        import Kelm.Ui
        Item {
            width: 800; height: 600
            NetworkImageBox { objectName: "box"; width: 200; height: 120; source: "%1"; %2 }
        })qml")
        .arg(source, QString::fromLatin1(extra))
        .toUtf8();
}

} // namespace

TEST(ImageDecoder, DecodesNoWiderThanTheCacheWidthAndNeverEnlarges)
{
    // The width alone decides. 1200x600 at 300 shrinks by four to 300x150, and 100x50 stays as it
    // is. 300x451 also stays: its width equals the limit, and the greater height does not count.
    struct Case {
        int width, height, cacheWidth;
        QSize decoded;
        bool scaled;
    };
    const Case cases[] = {
        {1200, 600, 300, {300, 150}, true},
        {1200, 600, 150, {150, 75}, true},
        {100, 50, 300, {100, 50}, false},
        {300, 451, 300, {300, 451}, false},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = png(c.width, c.height);
        Result<DecodedImage> decoded = decodeImageAtWidth(bytes, c.cacheWidth);
        ASSERT_TRUE(decoded) << decoded.errorMessage().toStdString();
        EXPECT_EQ(decoded->image.size(), c.decoded) << c.width << "x" << c.height << " at " << c.cacheWidth;
        EXPECT_EQ(decoded->scaled, c.scaled);
        // What goes to disk is no wider than the cache width either.
        EXPECT_EQ(QImage::fromData(decoded->diskBytes).size(), c.decoded);
        if (!c.scaled)
            EXPECT_EQ(decoded->diskBytes, bytes) << "small images are kept as fetched";
    }
    // A web page sent in place of a picture and an empty body must both come back as errors, not
    // as empty images.
    EXPECT_FALSE(decodeImageAtWidth("<html>not found</html>", 300));
    EXPECT_FALSE(decodeImageAtWidth({}, 300));
}

TEST_F(ImageLoading, DefaultCacheWidthIs300AndTheDiskAnswersOnceTheServerIsGone)
{
    server->on("/poster.png", image(poster));
    const QString url = server->url("/poster.png");

    Result<QImage> first = load(url); // no cache width given
    ASSERT_TRUE(first) << first.errorMessage().toStdString();
    EXPECT_EQ(first->size(), QSize(300, 150));
    EXPECT_EQ(ImageLoader::instance().diskCache()->count(), 1);

    // Memory first: no second request.
    ASSERT_TRUE(load(url));
    EXPECT_EQ(server->requestCount("/poster.png"), 1);

    // With memory emptied and the server destroyed, only the disk copy is left to answer. The
    // address was built beforehand because the server pointer is null from here on.
    ImageCache::instance().clear();
    server.reset();
    Result<QImage> again = load(url);
    ASSERT_TRUE(again) << again.errorMessage().toStdString();
    EXPECT_EQ(again->size(), QSize(300, 150));
}

TEST_F(ImageLoading, ConcurrentLoadsOfOneAddressShareOneFetch)
{
    server->on("/logo.png", image(poster).delayed(200ms));
    const QString url = server->url("/logo.png");
    // Both loads are started before either is waited for, and the 200 ms delay keeps the first
    // fetch open while the second one asks. Run one after the other, they would only show that the
    // memory cache works.
    auto a = ImageLoader::instance().load(url, 150);
    auto b = ImageLoader::instance().load(url, 150);
    Result<QImage> ra = runTask(std::move(a), 10s);
    Result<QImage> rb = runTask(std::move(b), 10s);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->size(), QSize(150, 75));
    EXPECT_EQ(rb->size(), QSize(150, 75));
    EXPECT_EQ(server->requestCount("/logo.png"), 1);
}

TEST_F(ImageLoading, AfterAFastScrollTheNewestLoadsGoFirstAndUnseenOnesAreDropped)
{
    // With a single fetch slot, the order in which waiting loads are picked shows up directly as
    // the order of requests at the server.
    ImageLoader::instance().setMaxConcurrentFetches(1);
    for (const char *path : {"/a.png", "/b.png", "/c.png", "/d.png"})
        server->on(path, image(png(200, 300)));
    server->on("/a.png", image(png(200, 300)).delayed(500ms));
    // One token per load stands for the interest in its image. Releasing the last reference while
    // the load still waits in the queue marks it as no longer wanted.
    auto wantA = std::make_shared<int>(), wantB = std::make_shared<int>(), wantC = std::make_shared<int>(),
         wantD = std::make_shared<int>();

    auto a = ImageLoader::instance().load(server->url("/a.png"), 300, wantA);
    // The slow first request must have reached the server, and so hold the only slot, before the
    // others are queued. Otherwise one of them could start first and the order below would not be
    // fixed.
    ASSERT_TRUE(server->waitForRequests(1, 5s, "/a.png"));
    auto b = ImageLoader::instance().load(server->url("/b.png"), 300, wantB);
    auto c = ImageLoader::instance().load(server->url("/c.png"), 300, wantC);
    wantB.reset(); // its tile scrolled away
    auto d = ImageLoader::instance().load(server->url("/d.png"), 300, wantD);

    EXPECT_TRUE(runTask(std::move(a), 10s));
    EXPECT_TRUE(runTask(std::move(c), 10s));
    EXPECT_TRUE(runTask(std::move(d), 10s));
    EXPECT_FALSE(runTask(std::move(b), 10s)) << "dropped, not shown";
    QStringList order;
    for (const RecordedRequest &r : server->requests())
        order << r.path;
    // While a.png holds the slot, b, c and d wait. The newest, d, goes next, then c; b has lost
    // its token and never reaches the server.
    EXPECT_EQ(order, (QStringList{"/a.png", "/d.png", "/c.png"}));

    // Asked again later, the dropped image is fetched as usual.
    EXPECT_TRUE(load(server->url("/b.png")));
    // A count of one belongs to the repeated load, so the dropped one sent no request at all.
    EXPECT_EQ(server->requestCount("/b.png"), 1);
    ImageLoader::instance().setMaxConcurrentFetches(ImageLoader::defaultMaxFetches);
}

TEST_F(ImageLoading, FailuresAreErrorsNotImages)
{
    // Two kinds of failure: the server refuses the address, or it answers 200 with an image type
    // but a body that does not decode. The second shows that neither status nor content type is
    // enough to accept a reply.
    server->on("/missing.png", ScriptedResponse::withStatus(404, "nope"));
    server->on("/broken.png", ScriptedResponse::text("not an image", 200, "image/png"));
    EXPECT_FALSE(load(server->url("/missing.png")));
    EXPECT_FALSE(load(server->url("/broken.png")));
    // A dead address is not asked again at once (a grid would retry it on every scroll).
    EXPECT_FALSE(load(server->url("/missing.png")));
    EXPECT_EQ(server->requestCount("/missing.png"), 1);
    // An empty address and a scheme the loader does not support end in an error as well.
    EXPECT_FALSE(load(QString()));
    EXPECT_FALSE(load(QStringLiteral("ftp://example.invalid/a.png")));
    EXPECT_EQ(ImageLoader::instance().diskCache()->count(), 0) << "nothing bad is kept";
}

// Every way an image host fails: each load ends within its deadline with an error that says
// what failed, nothing bad is kept, the images already cached stay, and the UI thread turns.
TEST_F(ImageLoading, HostileHostsGiveErrorsAndKeepTheCaches)
{
    const HostileLimits limits{500ms, 1200ms, 256 * 1024};
    ImageLoader::instance().setHttpOptions(limits.applied(httpProfileOptions(HttpProfile::Images)));
    // The options sit on the shared loader, and the assertions in the loop return early on
    // failure. The guard puts the normal image profile back on each of those paths.
    const auto restore = qScopeGuard([] { ImageLoader::instance().setHttpOptions(httpProfileOptions(HttpProfile::Images)); });

    server->on("/good.png", image(poster));
    ASSERT_TRUE(load(server->url("/good.png")));
    // Sets the baseline: one good image on disk before the faults begin, so the count after the
    // loop must still be exactly one.
    ASSERT_EQ(ImageLoader::instance().diskCache()->count(), 1);

    for (const HostileReply &fault : hostileReplies(png(300, 200), limits)) {
        SCOPED_TRACE(fault.name);
        // Each fault gets its own path, with spaces replaced, so an answer or failure remembered
        // for one fault cannot serve the next.
        const QString path = QStringLiteral("/%1.png").arg(QString::fromLatin1(fault.name).replace(u' ', u'_'));
        server->on(path, fault.response);
        QElapsedTimer clock;
        clock.start();
        std::optional<Result<QImage>> loaded;
        // The load runs inside the stall measurement, so the longest pause of the event loop is
        // taken over the whole load. An empty optional means that the load did not end within 10
        // s, which keeps a hang apart from an ordinary error.
        const qint64 stall = longestStallMs([&] { loaded = tryRunTask(ImageLoader::instance().load(server->url(path), 0), 10s); });
        ASSERT_TRUE(loaded.has_value()) << "the load must end";
        ASSERT_FALSE(loaded->ok());
        EXPECT_FALSE(loaded->errorMessage().isEmpty());
        EXPECT_TRUE(namesFailure(loaded->errorMessage(), fault));
        // The load may use its total time limit, plus 1500 ms of slack for a slow test machine.
        EXPECT_LT(clock.elapsed(), limits.total.count() + 1500);
        EXPECT_LT(stall, 400) << "the UI thread kept turning";
    }
    EXPECT_EQ(ImageLoader::instance().diskCache()->count(), 1) << "nothing bad is kept, the good image stays";
    // The image was loaded with width 0 and is looked up with the default width, so both must lead
    // to the same memory entry.
    EXPECT_FALSE(ImageLoader::instance().cached(server->url("/good.png"), ImageLoader::defaultCacheWidth).isNull());
}

TEST_F(ImageLoading, LocalFilesLoadWithoutTheNetwork)
{
    const QString path = cacheDir.path() + "/cover.png";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png(600, 900));
    file.close();
    // A plain path and a file URL must both work. Memory is cleared before each, so the second
    // form cannot be answered by the first one's result. 600x900 at the default width gives
    // 300x450.
    for (const QString &source : {path, QUrl::fromLocalFile(path).toString()}) {
        ImageCache::instance().clear();
        Result<QImage> loaded = load(source);
        ASSERT_TRUE(loaded) << source.toStdString();
        EXPECT_EQ(loaded->size(), QSize(300, 450));
    }
}

TEST_F(ImageLoading, BoxShowsThePlaceholderThenFadesTheImageIn)
{
    server->on("/slow.png", image(poster).delayed(400ms));
    QmlHarness h;
    ASSERT_TRUE(h.load(boxScene(server->url("/slow.png")))) << h.error().toStdString();
    QQuickItem *box = h.find("box");
    QQuickItem *picture = h.find("networkImage");
    ASSERT_TRUE(box && picture);
    // The 400 ms delay leaves time to look at the box before the answer: placeholder on, picture
    // fully transparent.
    EXPECT_TRUE(box->property("showsPlaceholder").toBool());
    EXPECT_FALSE(box->property("showsFallback").toBool());
    EXPECT_EQ(picture->opacity(), 0.0);

    ASSERT_TRUE(waitFor([&] { return picture->property("status").toInt() == 2; }, 5s)); // Ready
    EXPECT_EQ(picture->property("imageSize").toSize(), QSize(300, 150));
    // Read right after the status turns to ready, while the fade is still under way; the waits
    // below then follow it to its end.
    EXPECT_LT(picture->opacity(), 1.0) << "fades in rather than popping";
    ASSERT_TRUE(waitFor([&] { return !box->property("showsPlaceholder").toBool(); }, 3s));
    ASSERT_TRUE(waitFor([&] { return picture->opacity() == 1.0; }, 3s));
    EXPECT_FALSE(box->property("showsFallback").toBool());

    // A second box of the same address draws in its first frame: no shimmer, no fade.
    QmlHarness second;
    ASSERT_TRUE(second.load(boxScene(server->url("/slow.png")))) << second.error().toStdString();
    // Read without waiting, so the picture must already be there when the scene has loaded, which
    // only the memory cache can provide.
    EXPECT_FALSE(second.find("box")->property("showsPlaceholder").toBool());
    EXPECT_EQ(second.find("networkImage")->opacity(), 1.0);
    EXPECT_EQ(server->requestCount("/slow.png"), 1);
}

TEST_F(ImageLoading, BoxFallsBackOnErrorsAndOnAnEmptyAddress)
{
    server->on("/gone.png", ScriptedResponse::withStatus(404));
    QmlHarness failed;
    ASSERT_TRUE(failed.load(boxScene(server->url("/gone.png"), "fallbackIcon: 0xE687")));
    // Fallback and placeholder are waited for separately, since the placeholder may still be on
    // its way out when the fallback appears.
    ASSERT_TRUE(waitFor([&] { return failed.find("box")->property("showsFallback").toBool(); }, 5s));
    ASSERT_TRUE(waitFor([&] { return !failed.find("box")->property("showsPlaceholder").toBool(); }, 3s));
    // The box is given the toolkit code point 0xE687 but draws the font's own glyph for it,
    // 0xE333.
    EXPECT_EQ(failed.find("fallbackIcon")->property("text").toString(), QString(QChar(0xE333)))
        << "the given icon";

    QmlHarness empty;
    ASSERT_TRUE(empty.load(boxScene(QString())));
    QQuickItem *box = empty.find("box");
    EXPECT_TRUE(box->property("showsFallback").toBool());
    EXPECT_FALSE(box->property("showsPlaceholder").toBool()) << "never the shimmer";
    EXPECT_EQ(empty.find("fallbackIcon")->property("text").toString(), QString(QChar(0xE3AD)))
        << "the image icon by default";
    // Counts requests for all paths: the single one is the 404 of the first box.
    EXPECT_EQ(server->requestCount(), 1) << "an empty address fetches nothing";
}

TEST_F(ImageLoading, ChangingTheAddressDropsTheOldAnswer)
{
    server->on("/old.png", image(png(400, 400)).delayed(500ms));
    server->on("/new.png", image(png(800, 200)));
    QmlHarness h;
    ASSERT_TRUE(h.load(boxScene(server->url("/old.png"))));
    // The old request has to be under way before the address changes; otherwise there might be no
    // late answer to ignore.
    ASSERT_TRUE(server->waitForRequests(1, 5s, "/old.png"));
    h.find("box")->setProperty("source", server->url("/new.png"));
    QQuickItem *picture = h.find("networkImage");
    ASSERT_TRUE(waitFor([&] { return picture->property("status").toInt() == 2; }, 5s));
    spinFor(700ms); // the old answer arrives meanwhile
    // The size tells the two apart: 800x200 decodes to 300x75, while the old 400x400 picture would
    // have given 300x300.
    EXPECT_EQ(picture->property("imageSize").toSize(), QSize(300, 75));
}

TEST(ImageDiskCache, StaysWithinItsBoundDroppingTheLeastRecentlyUsed)
{
    QTemporaryDir dir;
    ImageDiskCache cache(dir.path(), 1000);
    // Three blocks make 900 bytes and fit in 1000; the fourth makes 1200 and forces something out.
    // The short pauses between the steps keep the uses apart in time, so that the least recent one
    // is not a tie.
    const QByteArray block(300, 'x');
    cache.write("a", block);
    spinFor(5ms);
    cache.write("b", block);
    spinFor(5ms);
    cache.write("c", block);
    spinFor(5ms);
    EXPECT_EQ(cache.read("a"), block); // "a" is now the most recent
    spinFor(5ms);
    cache.write("d", block); // 1200 > 1000: the oldest go
    EXPECT_LE(cache.totalBytes(), 1000);
    // Reading "a" made "b" the least recently used, though "a" was written first. Dropping by age
    // of writing would lose "a" instead.
    EXPECT_TRUE(cache.read("b").isEmpty());
    EXPECT_EQ(cache.read("a"), block);
    EXPECT_EQ(cache.read("d"), block);

    // A new instance on the same folder knows what is there.
    ImageDiskCache reopened(dir.path(), 1000);
    // The second instance has seen none of the writes, so its total can only come from the files
    // in the folder.
    EXPECT_EQ(reopened.totalBytes(), cache.totalBytes());
    EXPECT_EQ(reopened.read("d"), block);
}

TEST_F(ImageLoading, TilesDecodePostersAt300AndChannelLogosAt150)
{
    server->on("/poster.png", image(png(1000, 1500)));
    server->on("/logo.png", image(png(800, 400)));
    QmlHarness h;
    ASSERT_TRUE(h.load(QStringLiteral(R"qml(
        import QtQuick
        import Kelm.Ui
        Row {
            ContentTile { objectName: "poster"; width: 150; height: 225
                          itemId: "p"; name: "P"; logo: "%1"; favorite: false; selected: false }
            ContentTile { objectName: "channel"; width: 180; height: 120; posterStyle: false
                          itemId: "c"; name: "C"; logo: "%2"; favorite: false; selected: false }
        })qml")
                           .arg(server->url("/poster.png"), server->url("/logo.png"))
                           .toUtf8()))
        << h.error().toStdString();
    // Both tiles contain an item named networkImage, so the search starts at the tile rather than
    // at the scene's root.
    auto imageOf = [&](const char *tile) {
        return h.find(tile)->findChild<QQuickItem *>("networkImage");
    };
    ASSERT_TRUE(waitFor([&] {
        return imageOf("poster")->property("status").toInt() == 2 && imageOf("channel")->property("status").toInt() == 2;
    }, 5s));
    // 1000x1500 at width 300 gives 300x450, and 800x400 at width 150 gives 150x75, so each size
    // proves the cache width its tile asked for.
    EXPECT_EQ(imageOf("poster")->property("imageSize").toSize(), QSize(300, 450));
    EXPECT_EQ(imageOf("channel")->property("imageSize").toSize(), QSize(150, 75));
    EXPECT_EQ(imageOf("channel")->property("fit").toInt(), 1) << "contain";
}
