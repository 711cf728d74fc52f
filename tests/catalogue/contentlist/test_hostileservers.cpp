// Broken and hostile servers against the catalogue loads: each fault ends the load in bounded
// time with an error that names it, the UI thread keeps turning, and the stored list stays.
#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "support/fakextreamserver.h"
#include "support/hostilereplies.h"
#include "support/loopbackhttpserver.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Writes one "#EXTINF" line and one address for each entry, counted from 0. A single arg() fills
// both "%1" places, so playlist(2) gives "Chaîne 0" with /0.ts and "Chaîne 1" with /1.ts after the
// header.
QByteArray playlist(int count)
{
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("#EXTINF:-1 group-title=\"G\",Chaîne %1\nhttp://stream.test/%1.ts\n").arg(i).toUtf8();
    return out;
}

// Builds the JSON array by hand. "%1" is the separator, empty for the first object and a comma for
// the later ones, so the text stays valid JSON; a count of 0 gives "[]". Number, name and
// stream_id all use i + 1, so they start at 1.
QByteArray streamList(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i)
        out += QStringLiteral(R"(%1{"num":%2,"name":"Flux %2","stream_id":%2,"category_id":"1"})")
                   .arg(i ? "," : "")
                   .arg(i + 1)
                   .toUtf8();
    return out + "]";
}

// Short limits so the tables run in seconds.
const HostileLimits Limits;

// The members are destroyed in reverse order: the container, which is given the store's address,
// goes before the store, and the store before the folder that holds its files.
struct HostileServers : ::testing::Test {
    QTemporaryDir folder;
    BoxStore store;
    StateContainer container;
    Box *channels = nullptr;

    void SetUp() override
    {
        store.initialise(folder.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        channels = *store.open(BoxNames::channels);
        container.setBoxStore(&store);
        // The one stored item that the playlist test looks for again after each fault, by its name
        // "Gardée".
        channels->add(makeContentItem(QStringLiteral("1"), QStringLiteral("Gardée"), QStringLiteral("G"),
                                      QStringLiteral("http://x/1.ts")));
    }

    // Both sets of HTTP options go through Limits, as the tests load a playlist as well as an
    // account's catalogue. A set left out would keep its own limits and could outlast the waits
    // below.
    std::unique_ptr<ContentListNotifier> makeNotifier()
    {
        SourceContext sources;
        for (HttpOptions *http : {&sources.playlistHttp, &sources.catalogueHttp})
            *http = Limits.applied(*http);
        return std::make_unique<ContentListNotifier>(container, sources);
    }

    // A file that cannot be opened gives the same empty array as an empty file. The tests
    // therefore check that the bytes are not empty before they use them as a baseline; otherwise
    // two failed reads would compare as equal.
    QByteArray fileBytes(const QString &boxName)
    {
        QFile file(store.boxFilePath(boxName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList names(const ContentList &items)
    {
        QStringList out;
        for (const auto &item : items)
            out << item->name;
        return out;
    }
};

} // namespace

TEST_F(HostileServers, APlaylistDownloadFailsCleanlyAndKeepsTheStoredList)
{
    LoopbackHttpServer http;
    auto notifier = makeNotifier();
    // The stored item has to be on show before the first fault, as the loop checks that the list
    // still holds it afterwards.
    ASSERT_TRUE(notifier->publishCachedChannels());
    // The stored item reaches the file off the UI thread.
    ASSERT_TRUE(waitFor([&] { return !fileBytes(BoxNames::channels).isEmpty(); }));
    const QByteArray storedBytes = fileBytes(BoxNames::channels);

    // The replies are built from the same Limits that the notifier's requests use, so that the
    // faults and the client's limits fit together.
    for (const HostileReply &fault : hostileReplies(playlist(2000), Limits)) {
        SCOPED_TRACE(fault.name);
        // Gives each fault its own address on the one server. Blanks in the name become
        // underscores: "a b" would be served at /a_b.m3u.
        const QString path = QStringLiteral("/%1.m3u").arg(QString::fromLatin1(fault.name).replace(u' ', u'_'));
        http.on(path, fault.response);
        QElapsedTimer clock;
        clock.start();
        // Stays empty if the task has not ended after 20 s, which tells a load that hangs from one
        // that ends with an error. It must be checked before r is dereferenced.
        std::optional<Result<void>> r;
        const qint64 stall = longestStallMs([&] { r = tryRunTask(notifier->loadM3uFromUrl(http.url(path)), 20s); });
        ASSERT_TRUE(r.has_value()) << "the load must end";
        ASSERT_FALSE(r->ok());
        // Stricter than the 20 s wait: a load that ends after 12 s fills r but still fails here.
        EXPECT_LT(clock.elapsed(), 10'000);
        EXPECT_LT(stall, 400) << "the UI thread kept turning";
        EXPECT_FALSE(r->errorMessage().isEmpty());
        EXPECT_TRUE(namesFailure(r->errorMessage(), fault));
        EXPECT_FALSE(notifier->value().isLoading());
        EXPECT_EQ(names(notifier->value().list()), QStringList{QStringLiteral("Gardée")});
        EXPECT_EQ(fileBytes(BoxNames::channels), storedBytes) << "channelsBox is never touched";
    }
}

// The server account's lists: whatever the panel does to every list, the load fails, and the
// account's own stored catalogue and the list shown stay as they were.
TEST_F(HostileServers, AnXtreamCatalogueFailsCleanlyAndKeepsTheAccountsCache)
{
    FakeXtreamServer xtream;
    auto server = std::make_shared<Profile>(std::nullopt, "Panel", xtream.host(), xtream.user(), xtream.pass());
    auto notifier = makeNotifier();
    // Fills the account's box and the shown list with good data. The bytes and names read next are
    // the baseline for each fault, and both must hold something for the comparisons to mean
    // anything.
    ASSERT_TRUE(runTask(notifier->loadSelectedProfiles({server}, true)).ok()) << "a first good load";
    const QString accountBox = BoxNames::profileCachePrefix + server->id;
    const QByteArray accountBytes = fileBytes(accountBox);
    const QStringList shown = names(notifier->value().list());
    ASSERT_FALSE(accountBytes.isEmpty());
    ASSERT_FALSE(shown.isEmpty());

    for (const HostileReply &fault : hostileReplies(streamList(200), Limits)) {
        SCOPED_TRACE(fault.name);
        xtream.answerAll(fault.response);
        bool ended = false;
        // Only the fact that the task ended is kept, not its result; the failure itself is checked
        // through accountErrors().
        const qint64 stall = longestStallMs(
            [&] { ended = tryRunTask(notifier->loadSelectedProfiles({server}, true), 30s).has_value(); });
        ASSERT_TRUE(ended) << "the load must end";
        // The account answers from its stored catalogue and is named with its reason.
        EXPECT_FALSE(notifier->accountErrors().isEmpty()) << "a failed fetch is never passed over in silence";
        EXPECT_LT(stall, 400) << "the UI thread kept turning";
        // The list shown stays the same.
        EXPECT_EQ(names(notifier->value().list()), shown);
        EXPECT_FALSE(notifier->value().isLoading());
        EXPECT_EQ(fileBytes(accountBox), accountBytes) << "the account's stored catalogue stays";
    }
}
