// The settings screen in a window, driven with the keyboard alone as a remote would, with
// pictures of its tabs at three window sizes in <build>/screenshots.
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/profile.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"

#include "settingsdata.h"
#include "support/qmlharness.h"
#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include "features/settings/settingsscreencontroller.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

// The raw string stops right after "initialTab: ", so the number lands there and the tail closes
// both items: scene(4) ends in "initialTab: 4 }" and then "}". The root item turns RemoteKeys on,
// which the key presses in these tests go through.
QByteArray scene(int initialTab)
{
    return QByteArray(R"qml(
import QtQuick
import Kelm.Core
import Kelm.Settings
Item {
    RemoteKeys.enabled: true
    SettingsScreen { objectName: "screen"; anchors.fill: parent; initialTab: )qml")
           + QByteArray::number(initialTab) + " }\n}\n";
}

// The store, container, nav and data the tests use come from the base fixture. The helpers are
// static and take the harness as an argument because each test makes its own, and some make one
// per case.
struct SettingsWindow : SettingsData {
    static void show(QmlHarness &h, int w, int height)
    {
        h.window()->resize(w, height);
        // The screen fills its parent, so the root must get the window's size too for the layout
        // to match the size under test.
        h.root()->setSize(QSizeF(w, height));
        h.window()->show();
        h.settle(50);
    }
    static QQuickItem *focused(QmlHarness &h) { return h.window()->activeFocusItem(); }
    // Follows the visual parents, starting with the item itself: an item counts as within itself,
    // and a null item gives false, so a window with no focus fails the check without a crash.
    static bool within(QQuickItem *item, QQuickItem *ancestor)
    {
        for (QQuickItem *i = item; i; i = i->parentItem())
            if (i == ancestor)
                return true;
        return false;
    }
    static void save(QmlHarness &h, const QString &name)
    {
        const QImage shot = h.window()->grabWindow();
        // A fatal assertion returns only from this helper; the calling test is marked as failed
        // but carries on.
        ASSERT_FALSE(shot.isNull());
        const QString dir = QStringLiteral(KELM_BUILD_DIR) + QStringLiteral("/screenshots");
        // mkpath creates missing parent folders and also succeeds when the folder is already
        // there, so repeated calls are fine.
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(SettingsWindow, OpensOnTheAskedTabClamped)
{
    // There are seven tabs, 0 to 6: 9 comes down to 6, -1 goes up to 0, and 6 itself is left
    // alone. Only the first entry spells out std::pair; the bare braces take their type from it.
    for (const auto &[asked, shown] : {std::pair{9, 6}, {-1, 0}, {6, 6}}) {
        QmlHarness h;
        ASSERT_TRUE(h.load(scene(asked))) << h.error().toStdString();
        show(h, 1280, 720);
        EXPECT_EQ(h.find("settingsTabs")->property("currentIndex").toInt(), shown) << asked;
        // The tab bar and the page stack hold separate indexes, so both are checked: a clamp
        // applied to only one would show a page under the wrong tab.
        EXPECT_EQ(h.find("settingsPages")->property("currentIndex").toInt(), shown) << asked;
    }
}

TEST_F(SettingsWindow, EveryTabIsReachedAndEnteredWithTheKeyboard)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(0))) << h.error().toStdString();
    show(h, 1280, 720);
    QQuickItem *tabs = h.find("settingsTabs");
    // Keys go to whatever has the focus, and that settles only once the event loop has run, so no
    // key is sent before the tabs have it.
    ASSERT_TRUE(waitFor([&] { return tabs->hasActiveFocus(); }));

    // The indexes skip 2 and 5, whose pages are only looked up at the end of the test.
    const std::pair<int, const char *> pages[] = {
        {0, "generalTab"}, {1, "playerTab"}, {3, "accountsTab"}, {4, "dataTab"}, {6, "updateTab"}};
    for (const auto &[index, page] : pages) {
        SCOPED_TRACE(page);
        // Going from 1 to 3 takes two presses and passes over tab 2. The list is in rising order,
        // so the Left loop runs only if Right went too far.
        while (tabs->property("currentIndex").toInt() < index)
            h.key(Qt::Key_Right);
        while (tabs->property("currentIndex").toInt() > index)
            h.key(Qt::Key_Left);
        QQuickItem *shown = h.find(page);
        ASSERT_TRUE(shown && shown->isVisible());
        if (index == 3)
            EXPECT_TRUE(h.find("noProfiles")->isVisible());
        if (index != 3) { // with no account the accounts tab has nothing to focus
            h.key(Qt::Key_Down);
            EXPECT_TRUE(within(focused(h), shown)) << (focused(h) ? focused(h)->objectName().toStdString() : "none");
            h.key(Qt::Key_Up);
            // This has to be fatal: if focus stayed inside the page, the arrow keys of the next
            // round would not reach the tabs and the loops above might never end.
            ASSERT_TRUE(waitFor([&] { return tabs->hasActiveFocus(); }));
        }
    }
    // The controls and security tabs are the key-mapping and parental-lock pages.
    EXPECT_TRUE(h.find("controlsTab"));
    EXPECT_TRUE(h.find("securityTab"));

    // Back closes the screen.
    h.key(Qt::Key_Escape);
    // The whole list is compared, so this also proves that walking through the tabs caused no
    // navigation of its own.
    EXPECT_EQ(nav->routes, QStringList{QStringLiteral("pop")});
}

TEST_F(SettingsWindow, ChoosingALanguageWithTheRemoteSwitchesTheScreenAtOnce)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(0))) << h.error().toStdString();
    show(h, 1280, 720);
    ASSERT_TRUE(waitFor([&] { return h.find("settingsTabs")->hasActiveFocus(); }));
    // The French title is checked first, so that the English one further down proves a change.
    EXPECT_EQ(h.find("settingsTitle")->property("text").toString(), QStringLiteral("Paramètres"));
    h.key(Qt::Key_Down);
    ASSERT_EQ(focused(h)->objectName(), QStringLiteral("languageChoice"))
        << focused(h)->metaObject()->className() << " in "
        << (focused(h)->parentItem() ? focused(h)->parentItem()->metaObject()->className() : "-");
    h.key(Qt::Key_Return);
    // A Qt Quick popup is a QObject and not an item, hence the explicit type for the lookup.
    QObject *popup = h.find<QObject>("choicePopup");
    ASSERT_TRUE(popup);
    // "opened" turns true only when the enter transition has ended, which is later than "visible".
    ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool(); }));
    QQuickItem *choiceList = h.find("choiceList");
    ASSERT_TRUE(waitFor([&] { return within(focused(h), choiceList); }));
    // One step down from the current language reaches English, and Return picks it.
    h.key(Qt::Key_Down);
    h.key(Qt::Key_Return);
    // The change is followed through three places: the provider's value, the text on the screen
    // and the stored setting.
    ASSERT_TRUE(waitFor([&] { return container->get(languageProvider).value() == "en"; }));
    h.settle(50);
    EXPECT_EQ(h.find("settingsTitle")->property("text").toString(), QStringLiteral("Settings"));
    EXPECT_EQ(Settings(store.get()).value(SettingsKeys::appLanguage), QStringLiteral("en"));
    // Focus must come back to the row that opened the popup, or a remote user would lose their
    // place.
    EXPECT_EQ(focused(h)->objectName(), QStringLiteral("languageChoice"));

    // The SOS delay by its buttons: the heading follows, the value stays stored.
    QQuickItem *more = h.find("sosMore");
    more->forceActiveFocus();
    ASSERT_TRUE(more->hasActiveFocus()) << (focused(h) ? focused(h)->metaObject()->className() : "none");
    h.key(Qt::Key_Return);
    // One press must store 11, the same number the heading then shows.
    ASSERT_TRUE(waitFor([&] { return Settings(store.get()).value(SettingsKeys::streamTimeout) == 11; }));
    h.settle(20);
    EXPECT_TRUE(h.find("sosHeading")->property("text").toString().endsWith(QStringLiteral(": 11s")));
}

TEST_F(SettingsWindow, DataTabAsksBeforeRestoringOrClearingTheCache)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(scene(4))) << h.error().toStdString();
    show(h, 960, 540);
    ASSERT_TRUE(waitFor([&] { return h.find("settingsTabs")->hasActiveFocus(); }));
    h.key(Qt::Key_Down);
    ASSERT_EQ(focused(h)->objectName(), QStringLiteral("exportRow"));
    h.key(Qt::Key_Down);
    ASSERT_EQ(focused(h)->objectName(), QStringLiteral("restoreRow"));
    EXPECT_FALSE(h.find("clearFavourites")->isEnabled()) << "no favourite to clear";

    // The restore question: cancel is focused first, and answering it does nothing.
    h.key(Qt::Key_Return);
    QObject *restore = h.find<QObject>("restoreConfirm");
    ASSERT_TRUE(waitFor([&] { return restore->property("opened").toBool(); }));
    // Cancel has the focus first, so a second Return pressed by reflex changes nothing.
    ASSERT_TRUE(waitFor([&] { return focused(h) && focused(h)->objectName() == "confirmCancel"; }));
    h.key(Qt::Key_Return);
    // Waits on "visible" because it stays true until the exit transition is over, whereas "opened"
    // drops as soon as closing begins.
    ASSERT_TRUE(waitFor([&] { return !restore->property("visible").toBool(); }));
    EXPECT_TRUE(nav->messages.isEmpty());

    // The cache question, answered yes with the orange button.
    (void)Settings(store.get()).write(SettingsKeys::lastEpgUpdate, qint64(5));
    QQuickItem *clear = h.find("clearCache");
    clear->forceActiveFocus();
    h.key(Qt::Key_Return);
    QObject *cache = h.find<QObject>("cacheConfirm");
    ASSERT_TRUE(waitFor([&] { return cache->property("opened").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return focused(h) && focused(h)->objectName() == "confirmCancel"; }));
    h.key(Qt::Key_Right);
    ASSERT_EQ(focused(h)->objectName(), QStringLiteral("confirmOk"));
    h.key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return nav->messages.size() == 1; }));
    EXPECT_EQ(nav->messages[0], QStringLiteral("Cache vidé avec succès ! Rechargez vos profils."));
    // Asks whether the key is stored at all: the 5 written above must be removed, not merely
    // replaced by another value.
    EXPECT_FALSE(Settings(store.get()).contains(SettingsKeys::lastEpgUpdate).value());
}

// A restore through the screen: a backup's other folders are shown before anything is taken;
// "keep mine", focused first, restores the rest and the message says what was left out.
TEST_F(SettingsWindow, ARestoreShowsTheBackupsFoldersBeforeTakingThem)
{
    (void)Settings(store.get()).write(SettingsKeys::recordingPath, QStringLiteral("/home/me/Rec"));
    const QString file = data.filePath(QStringLiteral("shared.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each key meets a different fate: the recording folder is asked about, the update host is
    // refused, and auto_launch is taken over.
    f.write(R"({"settings":{"recording_path":"/tmp/rec","update_host":"evil.test","auto_launch":false}})");
    // Closing flushes the text to disk before the restore reads the file.
    f.close();

    QmlHarness h;
    ASSERT_TRUE(h.load(scene(4))) << h.error().toStdString();
    show(h, 960, 540);
    // The controller is created by the QML scene, so it is looked up in the tree. Its file dialog
    // is replaced before the restore row is pressed, so the test's file is the answer.
    auto *controller = h.root()->findChild<SettingsScreenController *>();
    ASSERT_TRUE(controller);
    auto dialogs = std::make_shared<OpenDialog>();
    dialogs->answer = file;
    controller->setFileDialogs(dialogs);

    ASSERT_TRUE(waitFor([&] { return h.find("settingsTabs")->hasActiveFocus(); }));
    h.key(Qt::Key_Down);
    h.key(Qt::Key_Down);
    ASSERT_EQ(focused(h)->objectName(), QStringLiteral("restoreRow"));
    h.key(Qt::Key_Return);
    QObject *restore = h.find<QObject>("restoreConfirm");
    ASSERT_TRUE(waitFor([&] { return restore->property("opened").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return focused(h) && focused(h)->objectName() == "confirmCancel"; }));
    h.key(Qt::Key_Right);
    h.key(Qt::Key_Return);

    QObject *folders = h.find<QObject>("restoreFoldersConfirm");
    ASSERT_TRUE(waitFor([&] { return folders->property("opened").toBool(); }));
    // The body shows the present folder on the left of the arrow and the backup's on the right.
    EXPECT_TRUE(folders->property("body").toString().contains(QStringLiteral("/home/me/Rec → /tmp/rec")))
        << folders->property("body").toString().toStdString();
    ASSERT_TRUE(waitFor([&] { return focused(h) && focused(h)->objectName() == "confirmCancel"; }));
    EXPECT_TRUE(nav->messages.isEmpty());
    h.settle(300);
    save(h, QStringLiteral("settings_restore_folders"));
    // Return on cancel means "keep mine" here: unlike cancel in the first question, it lets the
    // restore go on without the folders.
    h.key(Qt::Key_Return);

    ASSERT_TRUE(waitFor([&] { return nav->messages.size() == 1; }));
    EXPECT_EQ(nav->messages[0],
              QStringLiteral("OK — Non repris : update_host · Dossiers gardés : Dossier d'enregistrement"));
    const Settings settings(store.get());
    // The three reads match the three fates: own folder kept, auto_launch now false, update host
    // still empty.
    EXPECT_EQ(settings.read(SettingsKeys::recordingPath).value(), QStringLiteral("/home/me/Rec"));
    EXPECT_FALSE(settings.read(SettingsKeys::autoLaunch).value());
    EXPECT_TRUE(settings.read(SettingsKeys::updateHost).value().isEmpty());
}

TEST_F(SettingsWindow, PicturesOfTheTabsAtThreeSizes)
{
    (void)Settings(store.get()).write(SettingsKeys::recordingPath, QStringLiteral("/home/user/Vidéos/Enregistrements"));
    BoxWrite w = store->box(BoxNames::profiles).value()->add(BoxValue(std::make_shared<Profile>(
        QStringLiteral("0b7c1e5a-3f2d-4c8e-9a61-5d4f3e2b1a00"), QStringLiteral("Maison"),
        QStringLiteral("http://srv.tv:8080"), QStringLiteral("bob"), QStringLiteral("secret")))).second;
    // The add is waited for before any window opens, so the accounts tab has a profile to show.
    // The active id stored next is that same profile's id.
    w.waitForFinished();
    (void)Settings(store.get()).write(SettingsKeys::activeProfileIds,
                                      QStringList{QStringLiteral("0b7c1e5a-3f2d-4c8e-9a61-5d4f3e2b1a00")});
    // Three sizes by four tabs give twelve pictures, with names such as
    // settings_general_1920x1080.png. Each size gets a new harness, so no layout is carried over.
    for (const auto &[width, height] : {std::pair{1920, 1080}, {1280, 720}, {960, 540}}) {
        QmlHarness h;
        ASSERT_TRUE(h.load(scene(0))) << h.error().toStdString();
        show(h, width, height);
        for (const auto &[index, name] : {std::pair{0, "general"}, {1, "player"}, {3, "accounts"}, {4, "data"}}) {
            // The index is set directly, since reaching tabs by keyboard has its own test; the
            // pause lets the page settle before the picture.
            h.find("settingsTabs")->setProperty("currentIndex", index);
            h.settle(250);
            save(h, QStringLiteral("settings_%1_%2x%3").arg(QLatin1String(name)).arg(width).arg(height));
        }
        EXPECT_EQ(h.find("accountsSave")->property("enabled").toBool(), true);
    }
}

} // namespace
