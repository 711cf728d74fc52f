// Activating chosen accounts, without a window: the settings written, the merged catalogue
// of a server, a playlist file and a local folder, the guide addresses, the loading dialog's
// state and the way to the home screen; and what a failure leaves.

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/guide/epgprovider.h"
#include "composition/activation/homeactivation.h"
#include "composition/activation/profileloading.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/http/httpclient.h"
#include "core/profiles/activeprofile.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include "support/fakenavigator.h"
#include "support/faketmdbserver.h"
#include "support/fakextreamserver.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

ProfilePtr account(const QString &name, const QString &host, const QString &user, const QString &pass,
                   std::optional<QString> m3u = {}, std::optional<QString> epg = {})
{
    return std::make_shared<Profile>(std::nullopt, name, host, user, pass, std::move(m3u), std::move(epg));
}

void touch(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A playlist file of one channel, "Chaine Fichier" in the group "Fichier".
const QByteArray oneChannelPlaylist = "#EXTM3U\n#EXTINF:-1 group-title=\"Fichier\",Chaine Fichier\nhttp://s.test/f.ts\n";

struct HomeActivationTest : ::testing::Test {
    QTemporaryDir folder;
    BoxStore store;
    StateContainer container;
    InstalledNavigator nav;

    void SetUp() override
    {
        store.initialise(folder.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        for (const QString &name : {BoxNames::channels, BoxNames::settings, BoxNames::favorites, BoxNames::resume})
            ASSERT_TRUE(store.open(name).ok());
        container.setBoxStore(&store);
    }
    Settings settings() { return Settings::of(container); }
    Result<void> activate(std::vector<ProfilePtr> chosen)
    {
        HomeActivation activation(container);
        return runTask(activation.activateSelectedProfiles(std::move(chosen)), 30s);
    }
    QStringList mergedNames()
    {
        QStringList names;
        for (const ContentItemPtr &i : container.get(contentListProvider).value().list())
            names << i->name;
        return names;
    }
};

} // namespace

TEST(GuideAddresses, OwnGuideFirstThenTheServersXmltv)
{
    struct Case {
        const char *name;
        ProfilePtr profile;
        QString address;
    };
    const Case cases[] = {
        {"server typed without scheme, with a slash", account(u"S"_s, u"tv.test:8080/"_s, u"demo"_s, u"pw"_s),
         u"http://tv.test:8080/xmltv.php?username=demo&password=pw"_s},
        {"user and password percent-encoded where the query needs it",
         account(u"S"_s, u"https://tv.test"_s, u"a b"_s, u"p&w=#?"_s),
         u"https://tv.test/xmltv.php?username=a%20b&password=p%26w=%23%3F"_s},
        {"own guide wins over the server", account(u"S"_s, u"tv.test"_s, u"u"_s, u"p"_s, {}, u"http://g.test/e.xml"_s),
         u"http://g.test/e.xml"_s},
        {"playlist with its own guide", account(u"M"_s, {}, {}, {}, u"http://l.test/a.m3u"_s, u"http://g.test/x.gz"_s),
         u"http://g.test/x.gz"_s},
        {"playlist without a guide", account(u"M"_s, {}, {}, {}, u"http://l.test/a.m3u"_s, u""_s), QString()},
    };
    std::vector<ProfilePtr> all;
    QStringList expected;
    for (const Case &c : cases) {
        EXPECT_EQ(accountGuideAddress(*c.profile), c.address) << c.name;
        all.push_back(c.profile);
        if (!c.address.isEmpty())
            expected << c.address;
    }
    EXPECT_EQ(guideAddresses(all), expected);
}

TEST(MaskSecrets, PasswordsNeverReachTheText)
{
    const QStringList secrets{u"s3cr&t"_s, u""_s};
    EXPECT_EQ(maskSecrets(u"Erreur de lecture: mot s3cr&t"_s, secrets), u"Erreur de lecture: mot ***"_s);
    // As a URL would carry it, percent-encoded, whatever the case of the escapes.
    EXPECT_EQ(maskSecrets(u"échec pour s3cr%26t et s3cr%26T"_s, secrets), u"échec pour *** et ***"_s);
    EXPECT_EQ(maskSecrets(u"nothing secret"_s, secrets), u"nothing secret"_s);
}

TEST_F(HomeActivationTest, AServerAPlaylistFileAndAFolderEndOnTheHomeScreenMerged)
{
    FakeXtreamServer xtream;
    FakeTmdbServer tmdb;
    tmdb.addResults(u"Heat"_s, "[" + FakeTmdbServer::film(u"Heat (1995)"_s, u"1995-12-15"_s, u"/heat.jpg"_s) + "]");
    (void)settings().write(SettingsKeys::tmdbApiBase, tmdb.apiBase());
    (void)settings().write(SettingsKeys::tmdbImageBase, u"https://images.test"_s);
    (void)settings().write(SettingsKeys::tmdbApiKey, QString::fromLatin1(FakeTmdbServer::ApiKey));
    (void)settings().write(SettingsKeys::m3uUrl, u"kept"_s).waitForFinished();

    QTemporaryDir files;
    const QString playlist = files.path() + u"/list.m3u"_s;
    touch(playlist, oneChannelPlaylist);
    touch(files.path() + u"/films/Heat.1995.1080p.mkv"_s);

    // The host as a user types it: no scheme, a trailing slash.
    const QString typedHost = xtream.host().mid(QStringLiteral("http://").size()) + u"/"_s;
    const ProfilePtr server = account(u"Serveur"_s, typedHost, xtream.user(), xtream.pass());
    const ProfilePtr file = account(u"Fichier"_s, {}, {}, {}, playlist);
    const ProfilePtr local = account(u"Films"_s, {}, {}, {}, files.path() + u"/films"_s);

    QSignalSpy dialog(&ProfileLoading::instance(), &ProfileLoading::shownChanged);
    ASSERT_TRUE(activate({server, file, local}).ok());

    // The first account is the active one and its source is in the settings as typed.
    EXPECT_EQ(container.get(activeProfileProvider).value(), server);
    EXPECT_EQ(settings().value(SettingsKeys::xtreamHost), typedHost);
    EXPECT_EQ(settings().value(SettingsKeys::xtreamUser), xtream.user());
    EXPECT_EQ(settings().value(SettingsKeys::xtreamPass), xtream.pass());
    EXPECT_EQ(settings().value(SettingsKeys::m3uUrl), "kept"); // the other pair keeps its value

    // One merged list: the server's items, then the file's, then the folder's. The home
    // screen may open before the server answered: the list is whole once it joined.
    ASSERT_TRUE(waitFor([&] { return mergedNames().indexOf(u"Chaine Fichier"_s) > 0; }, 20s));
    const QStringList names = mergedNames();
    ASSERT_GE(names.size(), 3);
    const qsizetype fileAt = names.indexOf(u"Chaine Fichier"_s);
    ASSERT_GT(fileAt, 0);
    EXPECT_EQ(names.size() - fileAt, 2) << names.join(u", "_s).toStdString();
    EXPECT_TRUE(names.last().contains(u"Heat"_s)) << names.last().toStdString();
    EXPECT_GT(xtream.apiCount(u"get_live_streams"_s), 0);

    // The dialog showed and closed; the home screen took the account screen's place.
    ASSERT_EQ(dialog.count(), 2);
    EXPECT_FALSE(ProfileLoading::instance().shown());
    EXPECT_EQ(nav->routes, QStringList{u"replace Home"_s});

    // The guide loads from the server's xmltv.php.
    ASSERT_TRUE(waitFor([&] { return xtream.http().requestCount(u"/xmltv.php"_s) == 1; }));

    // A second activation reads the accounts' boxes: no catalogue request.
    const int calls = xtream.apiCount(u"get_live_streams"_s);
    ASSERT_TRUE(activate({server}).ok());
    EXPECT_EQ(xtream.apiCount(u"get_live_streams"_s), calls);
}

TEST_F(HomeActivationTest, APlaylistAccountWritesItsAddressAndAddsNoGuide)
{
    const ProfilePtr file = account(u"Vide"_s, {}, {}, {}, u"/no/such/list.m3u"_s);
    (void)settings().write(SettingsKeys::xtreamHost, u"old.host"_s).waitForFinished();
    // Its read fails and it is the only account: the activation fails and says which and why.
    const Result<void> outcome = activate({file});
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.errorMessage().startsWith(u"Vide: "_s)) << outcome.errorMessage().toStdString();
    EXPECT_TRUE(outcome.errorMessage().contains(u"/no/such/list.m3u"_s));
    EXPECT_EQ(settings().value(SettingsKeys::m3uUrl), "/no/such/list.m3u");
    EXPECT_EQ(settings().value(SettingsKeys::xtreamHost), "old.host");
    EXPECT_TRUE(nav->routes.isEmpty());
    EXPECT_FALSE(container.get(epgProvider).isBusy()); // no guide address: no guide load
}

TEST_F(HomeActivationTest, AccountsWithoutAGuideSettleAnEmptyGuide)
{
    QTemporaryDir files;
    const QString playlist = files.path() + u"/list.m3u"_s;
    touch(playlist, oneChannelPlaylist);

    ASSERT_EQ(container.get(epgProvider).state().kind, GuideState::Kind::Loading);
    ASSERT_TRUE(activate({account(u"Liste"_s, {}, {}, {}, playlist)}).ok());
    // The guide screen shows the channels with empty rows instead of loading for good.
    ASSERT_TRUE(waitFor([&] { return container.get(epgProvider).state().kind == GuideState::Kind::Data; }));
    EXPECT_TRUE(container.get(epgProvider).state().guide->map().isEmpty());
    EXPECT_FALSE(container.get(epgProvider).isBusy());
}

// A slow account and a dead one never keep the others behind the dialog: the home screen
// opens with the account that answered, the slow one joins when it arrives, and the dead one
// is named with its reason once it fails.
TEST_F(HomeActivationTest, SlowAndDeadAccountsJoinOrAreNamedAfterTheHomeScreenOpens)
{
    LoopbackHttpServer http;
    http.on("/fast.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,Rapide\nhttp://s/f.ts\n"));
    http.on("/slow.m3u", ScriptedResponse::text("#EXTM3U\n#EXTINF:-1,Lente\nhttp://s/l.ts\n").delayed(3s));
    http.on("/dead.m3u", ScriptedResponse::text("down", 503).delayed(4s));
    const ProfilePtr dead = account(u"Mort"_s, {}, {}, {}, http.url("/dead.m3u"));
    const ProfilePtr slow = account(u"Lent"_s, {}, {}, {}, http.url("/slow.m3u"));
    const ProfilePtr fast = account(u"Vite"_s, {}, {}, {}, http.url("/fast.m3u"));

    ASSERT_TRUE(activate({dead, slow, fast}).ok());
    EXPECT_EQ(nav->routes, QStringList{u"replace Home"_s});
    EXPECT_FALSE(ProfileLoading::instance().shown());
    EXPECT_EQ(mergedNames(), QStringList{u"Rapide"_s}) << "only what answered before the others";
    EXPECT_TRUE(nav->messages.isEmpty());

    // The slow account joins in the accounts' order; then the dead one is named.
    ASSERT_TRUE(waitFor([&] { return mergedNames().size() == 2; }, 20s));
    EXPECT_EQ(mergedNames(), QStringList({u"Lente"_s, u"Rapide"_s}));
    ASSERT_TRUE(waitFor([&] { return !nav->messages.isEmpty(); }, 20s));
    EXPECT_TRUE(nav->messages.first().startsWith(u"Error: Mort: "_s)) << nav->messages.first().toStdString();
    EXPECT_TRUE(nav->messages.first().contains(u"503"_s));
    EXPECT_EQ(container.get(contentListProvider).accountErrors().size(), 1);
    EXPECT_EQ(mergedNames(), QStringList({u"Lente"_s, u"Rapide"_s}));
    EXPECT_EQ(store.box(BoxNames::channels).value()->length().value(), 2);
}

// A content box that cannot be opened fails the load: the dialog closes, the account screen
// stays, and the error carries no password.
TEST_F(HomeActivationTest, AFailureClosesTheDialogAndKeepsTheAccountScreen)
{
    const ProfilePtr server = account(u"Serveur"_s, u"127.0.0.1:9"_s, u"demo"_s, u"Tr3s-s3cret"_s);
    ASSERT_TRUE(QDir().mkpath(store.boxFilePath(u"storage_profile_"_s + server->id)));
    const Result<void> outcome = activate({server});
    ASSERT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.errorMessage().isEmpty());
    EXPECT_FALSE(outcome.errorMessage().contains(u"Tr3s-s3cret"_s)) << outcome.errorMessage().toStdString();
    EXPECT_FALSE(ProfileLoading::instance().shown());
    EXPECT_TRUE(nav->routes.isEmpty());

    // Nothing chosen: nothing happens at all.
    EXPECT_TRUE(activate({}).ok());
    EXPECT_TRUE(nav->routes.isEmpty());
}

// A panel that does not answer holds the dialog only until the user cancels: the account
// screen stays, the list shown and stored is the one from before, and the load that runs on
// in the background stores nothing over it.
TEST_F(HomeActivationTest, CancelKeepsTheStoredListAndTheAccountScreen)
{
    FakeXtreamServer good;
    const ProfilePtr before = account(u"Avant"_s, good.host(), good.user(), good.pass());
    ASSERT_TRUE(activate({before}).ok());
    const QStringList storedNames = mergedNames();
    ASSERT_FALSE(storedNames.isEmpty());
    QFile channelsFile(store.boxFilePath(BoxNames::channels));
    ASSERT_TRUE(channelsFile.open(QIODevice::ReadOnly));
    const QByteArray storedBytes = channelsFile.readAll();
    channelsFile.close();
    nav->routes.clear();

    FakeXtreamServer slow;
    slow.answer(u"get_live_categories"_s, ScriptedResponse::json("[]").delayed(2500ms));
    const ProfilePtr stuck = account(u"Lent"_s, slow.host(), slow.user(), slow.pass());
    ProfileLoading &dialog = ProfileLoading::instance();
    dialog.setCancelOfferDelay(300ms);
    dialog.cancel(); // nothing is offered yet: ignored
    QObject context;
    QObject::connect(&dialog, &ProfileLoading::cancelOfferedChanged, &context, [&dialog] {
        if (dialog.cancelOffered())
            dialog.cancel();
    });
    QElapsedTimer clock;
    clock.start();
    const Result<void> outcome = activate({stuck});
    dialog.setCancelOfferDelay(CancelOfferDelay);

    ASSERT_FALSE(outcome.ok());
    EXPECT_LT(clock.elapsed(), 2000) << "the cancel does not wait for the panel";
    EXPECT_FALSE(dialog.shown());
    EXPECT_FALSE(dialog.cancelOffered());
    EXPECT_TRUE(nav->routes.isEmpty()) << "the account screen stays";
    EXPECT_FALSE(container.get(contentListProvider).value().isLoading());
    EXPECT_EQ(mergedNames(), storedNames);

    // The abandoned load runs on to its end (its account's own box fills) without touching
    // the list shown or stored.
    const QString accountBox = u"storage_profile_"_s + stuck->id;
    ASSERT_TRUE(waitFor([&] {
        const Result<Box *> box = store.box(accountBox);
        if (!box)
            return false;
        const Result<int> length = (*box)->length();
        return length && *length > 0;
    }, 20s));
    ASSERT_TRUE(channelsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(channelsFile.readAll(), storedBytes);
    EXPECT_EQ(mergedNames(), storedNames);
    EXPECT_TRUE(nav->routes.isEmpty());
}
