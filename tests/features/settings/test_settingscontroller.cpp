// The settings screen's behaviour without its window: the save of addresses and accounts, the
// ticks it starts from, cache clearing and restore as the screen runs them, and the pure rules
// behind the drop-downs and the guide address.
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/favorites.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/files/filedialogs.h"
#include "core/profiles/activeprofile.h"
#include "core/profiles/profilesnotifier.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "features/settings/settingschoices.h"
#include "features/settings/settingsscreencontroller.h"

#include "settingsdata.h"
#include "support/loopbackhttpserver.h"
#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

// Fixed ids, so that the tests can name an account in the expected ticks and in a backup's JSON.
const QString idA = QStringLiteral("0b7c1e5a-3f2d-4c8e-9a61-5d4f3e2b1a00");
const QString idB = QStringLiteral("7f3e9d21-6c4b-4a8f-b2e1-0c9d8e7f6a55");

// Adds to the open boxes and the container of the base what a settings screen needs: accounts, a
// file dialog with a set answer, and a controller built on demand. Tests fill the boxes first and
// then call screen(), as a freshly opened screen would find them.
struct SettingsController : SettingsData {
    // Shared with the controller, so a test can change the answer between two restores of the same
    // screen.
    std::shared_ptr<OpenDialog> dialogs = std::make_shared<OpenDialog>();

    Settings settings() { return Settings(store.get()); }
    // Writes the account straight into the box, past the notifier, and therefore has the notifier
    // reload; without that stored() would not find the new account. An account with an m3u address
    // is passed with empty host, user and password.
    void addProfile(const QString &id, const QString &name, const QString &host, const QString &user,
                    const QString &pass, std::optional<QString> m3u = {})
    {
        BoxWrite w = store->box(BoxNames::profiles).value()->add(
            BoxValue(std::make_shared<Profile>(id, name, host, user, pass, std::move(m3u)))).second;
        w.waitForFinished();
        container->get(profilesProvider).reloadProfiles();
    }
    std::unique_ptr<SettingsScreenController> screen()
    {
        auto c = std::make_unique<SettingsScreenController>(container.get(), nullptr);
        c->setFileDialogs(dialogs);
        return c;
    }
    // Looks the account up in the notifier, not in the box. Call it again after a save, since a
    // pointer fetched earlier need not show the new fields. Tests dereference the result directly,
    // so the id has to exist.
    ProfilePtr stored(const QString &id) { return container->get(profilesProvider).findById(id); }
};

TEST(SettingsChoices, TabsEntriesAndGuideAddresses)
{
    // Tab indexes run from 0 to 6; a number outside goes to the nearer end, so -1 opens tab 0 and
    // 9 opens tab 6.
    for (const auto &[asked, shown] : {std::pair{-1, 0}, {0, 0}, {6, 6}, {9, 6}, {3, 3}})
        EXPECT_EQ(clampSettingsTab(asked), shown) << asked;
    // A stored delay that is none of the seven shows as "3 sec"; "Never" is -1.
    for (const auto &[stored, index] : {std::pair{qint64(7), 3}, {qint64(-1), 6}, {qint64(0), 0}, {qint64(10), 5}})
        EXPECT_EQ(sidebarAutohideIndex(stored), index) << stored;
    // The last argument is what comes back for a value that is not in the list. With -1 there, the
    // 4 and the 2 below can only be real matches.
    EXPECT_EQ(choiceIndex(recordingFormatChoices(), QStringLiteral("WEBM"), -1), -1);
    EXPECT_EQ(choiceIndex(controlsHideChoices(), qint64(999999), -1), 4);
    EXPECT_EQ(choiceIndex(interpolationChoices(), QStringLiteral("smooth"), -1), 2);

    const std::tuple<const char *, const char *, const char *, const char *> urls[] = {
        {"srv.tv:8080/", "bob", "pw", "http://srv.tv:8080/xmltv.php?username=bob&password=pw"},
        {"https://srv.tv", "bob", "pw", "https://srv.tv/xmltv.php?username=bob&password=pw"},
        {"httpstream.tv", "bob", "pw", "http://httpstream.tv/xmltv.php?username=bob&password=pw"},
        {"http://srv.tv//", "bob", "pw", "http://srv.tv//xmltv.php?username=bob&password=pw"},
        // What a user name or password holds stays theirs, never a new query member.
        {"srv.tv", "a&b=c", " p#1 ", "http://srv.tv/xmltv.php?username=a%26b%3Dc&password=%20p%231%20"},
        {"srv.tv", "é", "", "http://srv.tv/xmltv.php?username=%C3%A9&password="},
    };
    for (const auto &[server, user, pass, url] : urls)
        EXPECT_EQ(xmltvUrlFor(QString::fromUtf8(server), QString::fromUtf8(user), QString::fromUtf8(pass)),
                  QString::fromUtf8(url));
    // The fraction is dropped, not rounded: 0.999 is 99.9 percent and shows as 99%, so 100%
    // appears only at full opacity.
    for (const auto &[value, text] : {std::pair{0.95, "95%"}, {0.3, "30%"}, {0.7, "70%"}, {1.0, "100%"}, {0.999, "99%"}})
        EXPECT_EQ(opacityPercentText(value), QString::fromUtf8(text)) << value;
}

TEST_F(SettingsController, TicksStartFromTheStoredChoiceOrTheActiveAccount)
{
    addProfile(idA, "A", "h", "u", "p");
    addProfile(idB, "B", "", "", "", QStringLiteral("http://l/a.m3u"));
    // No ticks are stored yet, so the active account B is the one that starts ticked.
    container->get(activeProfileProvider).setActive(stored(idB));

    auto c = screen();
    EXPECT_FALSE(c->profilesLoaded()); // read after the first frame, not before
    c->loadProfileEditors();
    EXPECT_EQ(c->profiles()->selectedIds(), QStringList{idB});
    // The kind follows from the account's data: A has a host, B only a playlist address. Rows keep
    // the order in which the accounts were added.
    EXPECT_EQ(c->profiles()->data(c->profiles()->index(0), ProfileEditorModel::KindRole).toString(), "XTREAM");
    EXPECT_EQ(c->profiles()->data(c->profiles()->index(1), ProfileEditorModel::KindRole).toString(), "M3U");

    (void)settings().write(SettingsKeys::activeProfileIds, QStringList{QStringLiteral("gone"), idA});
    // Ticks are taken from the settings at each load. Stored ids win over the active account, and
    // an id without an account is skipped: "gone" and A leave just A.
    c->loadProfileEditors();
    EXPECT_EQ(c->profiles()->selectedIds(), QStringList{idA});
    (void)settings().write(SettingsKeys::activeProfileIds, QStringList{QStringLiteral("gone")});
    c->loadProfileEditors();
    // A stored choice whose accounts are all gone leaves nothing ticked; it does not fall back to
    // B, which is still active.
    EXPECT_TRUE(c->profiles()->selectedIds().isEmpty());
}

TEST_F(SettingsController, SaveRewritesTickedAccountsStoresFieldsAndReloads)
{
    LoopbackHttpServer server;
    // Every path but the account API answers 404, the guide included, so the success message below
    // does not depend on a guide being there.
    server.onPrefix("/", ScriptedResponse::withStatus(404, "no"));
    server.on("/player_api.php", ScriptedResponse::json("[]")); // a panel with nothing in it
    addProfile(idA, "Maison", "old", "olduser", "oldpass");
    addProfile(idB, "Liste", "", "", "", QStringLiteral("http://l/a.m3u"));
    (void)settings().write(SettingsKeys::localMediaPath, QStringLiteral("/media/films"));
    (void)settings().write(SettingsKeys::recordingPath, QStringLiteral("/rec"));
    // Makes A the one ticked account, as no ticks are stored; only ticked accounts with a server
    // are expected to be rewritten.
    container->get(activeProfileProvider).setActive(stored(idA));

    auto c = screen();
    c->loadProfileEditors();
    ProfileEditorModel &m = *c->profiles();
    // Row 0 is A. The three fields carry outer blanks to show which of them are trimmed: server
    // and user name are, the password is not.
    m.setServer(0, QStringLiteral("  ") + server.hostAndPort() + QStringLiteral("/ "));
    m.setUsername(0, QStringLiteral(" u&1 "));
    m.setPassword(0, QStringLiteral(" p#w "));
    c->setM3uUrl(QStringLiteral(" http://x/list.m3u "));
    c->setEpgUrl(QStringLiteral(" "));
    c->clearLocalMediaField();

    c->save();
    // The save goes on after the call returns, so busy has to be on already here; that is what
    // makes the second press below a no-op.
    EXPECT_TRUE(c->busy());
    c->save(); // a second press while saving does nothing
    ASSERT_TRUE(waitFor([&] { return !c->busy(); }, std::chrono::seconds(20)));
    // One message for two presses: the second did not start a save of its own.
    ASSERT_EQ(nav->messages.size(), 1);
    EXPECT_EQ(nav->messages[0], QStringLiteral("Réglages enregistrés !")) << "it says what it did";

    // Built from the trimmed fields: the server without its final slash, "u&1" as u%261, and " p#w
    // " as %20p%23w%20 with its blanks kept.
    const QString expectedGuide = QStringLiteral("http://") + server.hostAndPort()
                                  + QStringLiteral("/xmltv.php?username=u%261&password=%20p%23w%20");
    ProfilePtr a = stored(idA);
    EXPECT_EQ(a->host, server.hostAndPort() + QStringLiteral("/")); // trimmed, its "/" kept
    EXPECT_EQ(a->username, QStringLiteral("u&1"));
    EXPECT_EQ(a->password, QStringLiteral(" p#w ")); // kept as typed
    EXPECT_EQ(a->epgUrl, expectedGuide);
    // The active account is a value of its own in the container; it has to follow the rewritten
    // one, or playback and reloads would go on with the old password.
    EXPECT_EQ(container->get(activeProfileProvider).value()->password, QStringLiteral(" p#w "));
    // The M3U account was not ticked but has no server: nothing of it changes.
    EXPECT_FALSE(stored(idB)->epgUrl.has_value());

    EXPECT_EQ(settings().value(SettingsKeys::m3uUrl), QStringLiteral("http://x/list.m3u"));
    // A blank address is trimmed to nothing and reads back as empty.
    EXPECT_EQ(settings().value(SettingsKeys::epgUrl), QString());
    EXPECT_EQ(settings().value(SettingsKeys::recordingPath), QStringLiteral("/rec"));
    // Clearing the field removes the key itself, while the recording folder, which was not
    // touched, keeps its value.
    EXPECT_FALSE(settings().contains(SettingsKeys::localMediaPath).value());
    EXPECT_EQ(settings().value(SettingsKeys::activeProfileIds), QStringList{idA});

    // The guide of the ticked account is asked for with the encoded user name and password.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10), QStringLiteral("/xmltv.php")));
    // The query is compared in its encoded form. Index 0 may be read only because the wait above
    // has seen a request for this path.
    EXPECT_EQ(server.requests(QStringLiteral("/xmltv.php"))[0].query,
              QStringLiteral("username=u%261&password=%20p%23w%20"));
}

// "Sauvegarder & activer" with the server down used to say "OK !" and empty channelsBox.
TEST_F(SettingsController, ASaveWithTheServerDownSaysWhichAccountFailedAndKeepsTheList)
{
    // Unlike in the test above, the account API fails too, so the reload of the ticked account
    // cannot succeed.
    LoopbackHttpServer server;
    server.onPrefix("/", ScriptedResponse::withStatus(503, "down"));
    addProfile(idA, "Maison", server.hostAndPort(), "u", "p");
    // The list from an earlier load. Its three items must still be there at the end: a failed
    // reload may not empty the box before it has something to put in.
    Box *channels = store->box(BoxNames::channels).value();
    for (int i = 0; i < 3; ++i)
        channels->add(makeContentItem(QString::number(i), QStringLiteral("C%1").arg(i), QStringLiteral("G"),
                                      QStringLiteral("http://x/%1").arg(i)));
    container->get(activeProfileProvider).setActive(stored(idA));
    auto c = screen();
    c->loadProfileEditors();
    c->save();
    ASSERT_TRUE(waitFor([&] { return !c->busy(); }, std::chrono::seconds(20)));
    ASSERT_EQ(nav->messages.size(), 1);
    // The message names the account by its display name; the text after it is left open.
    EXPECT_TRUE(nav->messages[0].startsWith(QStringLiteral("Error: Maison: "))) << nav->messages[0].toStdString();
    EXPECT_EQ(nav->kinds[0], MessageKind::Error);
    EXPECT_EQ(channels->length().value(), 3);
}

TEST_F(SettingsController, AFailedSaveSaysSoAndEndsBusy)
{
    addProfile(idA, "Maison", "h", "u", "p");
    auto c = screen();
    c->loadProfileEditors();
    // Closed only after the editors have loaded, so that loading works and the save is what meets
    // the closed box.
    ASSERT_TRUE(store->box(BoxNames::settings).value()->close().ok());
    c->save();
    // Busy has to end on failure as well, since a save is ignored while it is on and the user
    // could not try again.
    ASSERT_TRUE(waitFor([&] { return !c->busy(); }));
    ASSERT_EQ(nav->messages.size(), 1);
    EXPECT_TRUE(nav->messages[0].startsWith(QStringLiteral("Error: "))) << nav->messages[0].toStdString();
    EXPECT_EQ(nav->kinds[0], MessageKind::Error);
}

TEST_F(SettingsController, ClearingTheCacheRenewsTheCatalogueAndSaysSoInTheLanguage)
{
    // Set before the clearing, as the message is worded in the language current at that time.
    container->get(languageProvider).setLanguage(QStringLiteral("en"));
    (void)container->get(contentListProvider);
    (void)settings().write(SettingsKeys::lastEpgUpdate, qint64(5));
    auto c = screen();
    // The clearing may end before clearCache returns: watch busy go on and off.
    QList<bool> busyStates;
    QObject::connect(c.get(), &SettingsScreenController::busyChanged, [&] { busyStates.append(c->busy()); });
    c->clearCache();
    ASSERT_TRUE(waitFor([&] { return !c->busy(); }));
    // Exactly one change to on and one to off; a missing signal or a repeated one would fail here.
    EXPECT_EQ(busyStates, (QList<bool>{true, false}));
    EXPECT_EQ(nav->messages, QStringList{QStringLiteral("Cache cleared! Reload your profiles.")});
    // The catalogue was read at the top of the test so that it existed; otherwise this check would
    // hold without any clearing.
    EXPECT_FALSE(container->isCreated(contentListProvider)); // the next read makes a fresh one
    EXPECT_FALSE(settings().contains(SettingsKeys::lastEpgUpdate).value());
}

TEST_F(SettingsController, RestoreRenewsItsHoldersOrSaysWhatIsWrong)
{
    addProfile(idA, "Old", "h", "u", "p");
    auto c = screen();
    c->loadProfileEditors();
    container->get(favoritesProvider).toggleFavorite(QStringLiteral("x"));
    EXPECT_EQ(c->favoritesCount(), 1);

    // A backup with a two-character PIN, which is refused. Its empty favourites list would bring
    // the count to 0 if any of it were applied, so the count of 1 below shows that the whole file
    // is checked before anything is written.
    const QString bad = data.filePath(QStringLiteral("bad.json"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"favorites":[],"settings":{"parental_pin":"12"}})");
    // Closing flushes the text to disk; the restore opens the file by its path.
    f.close();
    dialogs->answer = bad;
    c->restoreConfig();
    ASSERT_TRUE(waitFor([&] { return nav->messages.size() == 1; }));
    EXPECT_TRUE(nav->messages[0].startsWith(
        QStringLiteral("Error: Exception: Fichier corrompu ou invalide: settings.parental_pin: ")))
        << nav->messages[0].toStdString();
    // A refused backup is reported with kind Info, where a failed save uses Error; the text alone
    // marks it as an error.
    EXPECT_EQ(nav->kinds[0], MessageKind::Info);
    EXPECT_EQ(c->favoritesCount(), 1);

    // This backup holds account B only, while the box holds A. A restore replaces the accounts and
    // does not merge them, hence one row afterwards, with the id of B.
    const QString good = data.filePath(QStringLiteral("good.json"));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(R"({"favorites":["a","b"],"settings":{"m3u_url":"http://new"},"profiles":[)"
            R"({"name":"New","host":"","username":"","password":"","m3uUrl":"http://n.m3u","epgUrl":null,"id":")"
            + idB.toUtf8() + R"("}]})");
    g.close();
    dialogs->answer = good;
    c->restoreConfig();
    ASSERT_TRUE(waitFor([&] { return nav->messages.size() == 2; }));
    EXPECT_EQ(nav->messages[1], QStringLiteral("OK"));
    EXPECT_EQ(c->favoritesCount(), 2);
    // The same controller shows the new values without another loadProfileEditors: the restore
    // itself renews the fields and the rows.
    EXPECT_EQ(c->m3uUrl(), QStringLiteral("http://new"));
    ASSERT_EQ(c->profiles()->rowCount(), 1);
    EXPECT_EQ(container->get(profilesProvider).value().at(0)->id, idB);

    // Clearing the favourites needs no question.
    c->clearFavourites();
    EXPECT_EQ(c->favoritesCount(), 0);
    EXPECT_EQ(settings().box().value()->isOpen(), true);
    // Looks into the box too, since the count alone could come from memory. The box stays open and
    // holds an empty list.
    EXPECT_EQ(store->box(BoxNames::favorites).value()->get("ids").value().toTextList(), QStringList());
}

// A backup naming other folders than this device's: the screen shows them and asks; the
// restore goes on with this device's folders unless the user takes the backup's.
TEST_F(SettingsController, RestoreAsksBeforeTakingTheBackupsFoldersAndSaysWhatItLeftOut)
{
    (void)settings().write(SettingsKeys::downloadPath, QStringLiteral("/home/me/Films"));
    // The download folder differs from the one stored on this device, which raises the question;
    // update_host is a key the restore leaves out and reports.
    const QString file = data.filePath(QStringLiteral("folders.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"favorites":["a"],"settings":{"download_path":"/tmp/drop","update_host":"evil.test"}})");
    f.close();
    dialogs->answer = file;

    auto c = screen();
    // Attached before the restore starts, so the request cannot be missed.
    QSignalSpy asked(c.get(), &SettingsScreenController::restoreFoldersRequested);
    c->restoreConfig();
    ASSERT_TRUE(waitFor([&] { return asked.count() == 1; }));
    EXPECT_TRUE(c->restoreFoldersText().contains(QStringLiteral("Téléchargements : /home/me/Films → /tmp/drop")))
        << c->restoreFoldersText().toStdString();
    EXPECT_TRUE(nav->messages.isEmpty()) << "nothing is written while the question is open";
    EXPECT_EQ(c->favoritesCount(), 0);

    c->answerRestoreFolders(false);
    // Were this answer taken, the stored folder below would be /tmp/drop.
    c->answerRestoreFolders(true); // only the first answer counts
    ASSERT_TRUE(waitFor([&] { return nav->messages.size() == 1; }));
    // The message lists the two kinds of omission apart: keys not taken over, and folders kept at
    // this device's value.
    EXPECT_EQ(nav->messages[0], QStringLiteral("OK — Non repris : update_host · Dossiers gardés : Téléchargements"));
    EXPECT_EQ(settings().read(SettingsKeys::downloadPath).value(), QStringLiteral("/home/me/Films"));
    EXPECT_FALSE(settings().contains(SettingsKeys::updateHost).value());
    // Refusing the folders does not cancel the restore; the favourite from the backup is in.
    EXPECT_EQ(c->favoritesCount(), 1);
    EXPECT_TRUE(c->restoreFoldersText().isEmpty());

    // The screen closed while it asks: the restore ends with nothing written.
    (void)store->box(BoxNames::favorites).value()->put("ids", QStringList());
    // A second screen over the same container. The favourites were emptied just above, so a
    // restore that still wrote would show as "a" in the box.
    auto closing = screen();
    QSignalSpy askedAgain(closing.get(), &SettingsScreenController::restoreFoldersRequested);
    closing->restoreConfig();
    ASSERT_TRUE(waitFor([&] { return askedAgain.count() == 1; }));
    closing.reset();
    // Runs the event loop for a while after the screen is gone, so that anything left of the
    // waiting restore would have its chance to write or to report before the checks.
    spinFor(std::chrono::milliseconds(50));
    // Still the one message of the first restore.
    EXPECT_EQ(nav->messages.size(), 1);
    EXPECT_TRUE(store->box(BoxNames::favorites).value()->get("ids").value().toTextList().isEmpty());
}

} // namespace
