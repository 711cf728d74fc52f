// The application as the module starts it, in-process on a temporary data folder: the
// composition's root window, its navigation and message bar, and what the user sees first.
// (Offscreen: nothing here shares a display with the tests beside it.)

#include "composition/navigation/appnavigator.h"
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/selectedcategory.h"
#include "composition/startup/appstartup.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "core/profiles/profilesnotifier.h"
#include "core/records/recordadapters.h"
#include "core/startup/startupstatus.h"
#include "core/text/translate.h"
#include "features/intro/introcontroller.h"
#include "features/intro/introsoundfile.h"
#include "playback/engine/enginehandle.h"
#include "playback/engine/engineoptions.h"

#include "approot.h"
#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJSValue>
#include <QLocale>
#include <QSignalSpy>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// What a user sees at every start: the intro with its sound, at its own pace, then the account
// choice fading in over it.
TEST_F(AppRoot, EveryStartOpensWithTheIntroAndItsSoundThenFadesToTheAccountChoice)
{
    IntroController::setDefaultTimeScale(1.0);
    const int coresBefore = EngineHandle::liveCount();
    QElapsedTimer clock;
    clock.start();
    start();
    auto *stack = item("rootStack");
    ASSERT_TRUE(stack);
    auto *intro = item("introScreen");
    ASSERT_TRUE(intro);
    EXPECT_EQ(stack->property("currentItem").value<QQuickItem *>(), intro) << "the intro is the first screen";
    auto *navigator = dynamic_cast<AppNavigator *>(&kelm::navigator());
    ASSERT_TRUE(navigator);
    EXPECT_EQ(navigator->currentScreen(), "Kelm.Intro/IntroScreen");
    EXPECT_EQ(navigator->depth(), 1);

    // The sound: written anew into the user's own cache folder, and played by the engine.
    auto *controller = qobject_cast<IntroController *>(intro->property("controller").value<QObject *>());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(waitFor([&] {
        const IntroSoundPlayer *player = controller->sound().player();
        const std::optional<IntroSoundPlayer::State> state = player ? player->state() : std::nullopt;
        return state && state->position > 0.1;
    }, 7s)) << "the intro's sound did not play";
    const QFileInfo wav(introSoundFilePath(introSoundFolder()));
    EXPECT_EQ(wav.size(), 720044);
    EXPECT_TRUE(wav.absoluteFilePath().startsWith(data.home())) << wav.absoluteFilePath().toStdString();

    // The hand-over: the account choice comes in transparent and fades in.
    double enteringOpacity = -1;
    qint64 handedOverAt = -1;
    QObject::connect(navigator, &AppNavigator::replaceRequested, window, [&] {
        handedOverAt = clock.elapsed();
        if (auto *next = stack->property("currentItem").value<QQuickItem *>())
            enteringOpacity = next->opacity();
    });
    ASSERT_TRUE(accountScreenShown());
    EXPECT_GE(handedOverAt, 7820) << "the intro runs its whole timeline";
    EXPECT_EQ(navigator->currentScreen(), "Kelm.Accounts/ChooseAccountScreen");
    EXPECT_EQ(navigator->depth(), 1) << "the intro's route was replaced, not covered";
    EXPECT_LT(enteringOpacity, 0.5);
    EXPECT_TRUE(waitFor([&] { return item("chooseAccountScreen")->opacity() == 1.0; }));
    EXPECT_TRUE(waitFor([&] { return item("introScreen") == nullptr; })) << "the intro goes with its route";
    EXPECT_TRUE(waitFor([&] { return EngineHandle::liveCount() <= coresBefore; }, 10s))
        << "the sound's engine ends with the intro";
}

// The stored language shows from the first screen on; the picture is kept for a look (Arabic
// must be shaped, Chinese must have glyphs).
TEST_F(AppRoot, TheAccountChoiceOpensInTheStoredLanguage)
{
    const char *languages[] = {"fr", "en", "es", "ar", "zh"};
    for (const char *language : languages) {
        SCOPED_TRACE(language);
        TempDataFolder own;
        prepare([&](BoxStore &store) {
            Result<Box *> settings = store.open(BoxNames::settings);
            ASSERT_TRUE(settings.ok());
            (*settings)->put("app_language", QString::fromLatin1(language));
        });
        start();
        ASSERT_TRUE(accountScreenShown());
        auto *title = qobject_cast<QQuickItem *>(find(item("chooseAccountScreen"), "title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->property("text").toString(), translate(QString::fromLatin1(language), "choose_account"));
        grabTo(QStringLiteral("accounts-%1").arg(QString::fromLatin1(language)));
        startup.reset();
    }
}

// Whatever the system's locale, the toolkit's is en_US; the UI language is another matter.
TEST_F(AppRoot, TheToolkitLocaleIsUsEnglish)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); // a French desktop
    useToolkitLocale();
    start();
    QQmlExpression name(startup->engine()->rootContext(), window, QStringLiteral("Qt.locale().name"));
    EXPECT_EQ(name.evaluate().toString(), "en_US");
    QQmlExpression number(startup->engine()->rootContext(), window,
                          QStringLiteral("Number(1234.5).toLocaleString(Qt.locale(), 'f', 1)"));
    EXPECT_EQ(number.evaluate().toString(), "1,234.5");
    ASSERT_TRUE(accountScreenShown());
    EXPECT_EQ(find(item("chooseAccountScreen"), "title")->property("text").toString(), "CHOISISSEZ VOTRE COMPTE");
}

// Choosing an account with Enter ends on the home screen; a category's grid is then driven by
// keys alone: arrows, Page Down, Enter opens the player, back stays on the home screen.
TEST_F(AppRoot, ChoosingAnAccountOpensTheHomeScreenDrivenByKeys)
{
    prepare([](BoxStore &store) { ASSERT_TRUE(store.open(BoxNames::profiles).ok()); });
    const QString playlist = writePlaylist(40);
    start();
    ASSERT_TRUE(runTask(startup->container().get(profilesProvider).addProfile("Salon", {}, {}, {}, playlist, {})).ok());
    ASSERT_TRUE(accountScreenShown());
    key(Qt::Key_Return);
    // The loading dialog covers the account screen while the account loads.
    ASSERT_TRUE(waitFor([&] { return object("profileLoadingDialog")->property("visible").toBool(); }));
    ASSERT_TRUE(homeShown());
    auto *bar = item("messageBar");
    EXPECT_FALSE(bar->isVisible()) << bar->property("text").toString().toStdString();
    EXPECT_FALSE(object("profileLoadingDialog")->property("visible").toBool());
    // Live channels only: the home rows have nothing to show.
    ASSERT_TRUE(waitFor([&] { auto *e = item("homeRowsEmpty"); return e && e->isVisible(); }));
    grabTo("home-rows-empty");

    // Films arriving later (a reload) fill the rows, and the focus goes to the first one.
    const ContentListState channels = startup->container().get(contentListProvider).value();
    ASSERT_TRUE(channels.hasData());
    ContentList films;
    for (int i = 0; i < 12; ++i) {
        ExtraMap extra;
        extra.insert(QStringLiteral("type"), i % 2 ? QStringLiteral("series") : QStringLiteral("movie"));
        films.push_back(makeContentItem(QStringLiteral("f%1").arg(i), QStringLiteral("Film %1").arg(i),
                                        QStringLiteral("FR Films"), QStringLiteral("http://s.test/f%1.mkv").arg(i),
                                        std::nullopt, std::nullopt, std::move(extra)));
    }
    startup->container().get(contentListProvider).publish(ContentListState::data(films));
    QQuickItem *movies = nullptr;
    ASSERT_TRUE(waitFor([&] {
        movies = qobject_cast<QQuickItem *>(find(item("moviesRow"), "homeRowList"));
        return movies && movies->property("count").toInt() == 6 && movies->hasActiveFocus();
    }));
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return movies->property("currentIndex").toInt() == 1; }));
    key(Qt::Key_Down); // to the series row
    ASSERT_TRUE(waitFor([&] {
        auto *series = qobject_cast<QQuickItem *>(find(item("seriesRow"), "homeRowList"));
        return series && series->hasActiveFocus();
    }));
    grabTo("home-rows");
    // The channels come back. (An empty list here would let the home start-up's fallback load
    // race a reload.)
    startup->container().get(contentListProvider).publish(channels);

    startup->container().get(selectedCategoryProvider).select(QStringLiteral("TV"));
    QQuickItem *grid = nullptr;
    ASSERT_TRUE(waitFor([&] {
        grid = item("homeGrid");
        return grid && grid->property("count").toInt() == 40 && grid->hasActiveFocus();
    }));
    EXPECT_EQ(find(item("homeScreen"), "homeTitle")->property("text").toString(), "TV");
    auto current = [&] { return grid->property("currentIndex").toInt(); };
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return current() == 1; }));
    key(Qt::Key_PageDown);
    ASSERT_TRUE(waitFor([&] { return current() > 2; }));
    const int paged = current();
    key(Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return current() > paged; }));
    grabTo("home-grid");
    auto depth = [&] { return item("rootStack")->property("depth").toInt(); };
    key(Qt::Key_Return); // the channel opens in the player, over the home screen
    ASSERT_TRUE(waitFor([&] { return depth() == 2 && item("playerScreen") != nullptr; }));
    key(Qt::Key_Escape); // back closes the player
    ASSERT_TRUE(waitFor([&] { return depth() == 1; }));
    ASSERT_TRUE(homeShown());
    ASSERT_TRUE(waitFor([&] { return grid->hasActiveFocus(); }));

    // Back on the home screen never returns to the account choice.
    key(Qt::Key_Escape);
    QTest::qWait(100);
    EXPECT_TRUE(homeShown());
    EXPECT_EQ(depth(), 1);

    // Up from the first row reaches the header's buttons.
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    ASSERT_TRUE(waitFor([&] { return current() < 4; }));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return item("homeHeader")->hasActiveFocus(); }))
        << "focus on " << (window->activeFocusItem() ? qPrintable(window->activeFocusItem()->objectName() + " " + window->activeFocusItem()->metaObject()->className()) : "nothing")
        << " current " << current();
    grabTo("home-header-focus");
    // And down again into the grid.
    key(Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return grid->hasActiveFocus(); }));
}

// Favourites and hidden channels chosen on the home screen are there after a restart.
TEST_F(AppRoot, FavouritesAndHiddenChannelsSurviveARestart)
{
    prepare([](BoxStore &store) { ASSERT_TRUE(store.open(BoxNames::profiles).ok()); });
    const QString playlist = writePlaylist(5);
    auto openHome = [&] {
        start();
        ASSERT_TRUE(accountScreenShown());
        key(Qt::Key_Return);
        ASSERT_TRUE(homeShown());
        startup->container().get(selectedCategoryProvider).select(QStringLiteral("TV"));
        ASSERT_TRUE(waitFor([&] { auto *g = item("homeGrid"); return g && g->property("count").toInt() > 0; }));
    };
    start();
    ASSERT_TRUE(runTask(startup->container().get(profilesProvider).addProfile("Salon", {}, {}, {}, playlist, {})).ok());
    startup.reset();
    openHome();
    QObject *home = object("homeController");
    ASSERT_TRUE(home);
    QMetaObject::invokeMethod(home, "holdGridItem", Q_ARG(int, 0));
    QMetaObject::invokeMethod(home, "holdGridItem", Q_ARG(int, 1));
    ASSERT_TRUE(item("selectionBar")->isVisible());
    // The tiles share the window's width (four channel tiles of a 1280 px window).
    ASSERT_TRUE(waitFor([&] { return item("homeGrid")->property("cellWidth").toReal() > 250; }))
        << item("homeGrid")->property("cellWidth").toReal();
    grabTo("home-selection");
    QMetaObject::invokeMethod(home, "favoriteSelectedItems");
    EXPECT_EQ(item("messageBar")->property("text").toString(), "2 chaînes ajoutées aux Favoris");
    QMetaObject::invokeMethod(home, "holdGridItem", Q_ARG(int, 4));
    QMetaObject::invokeMethod(home, "hideSelectedItems");
    ASSERT_TRUE(waitFor([&] { return item("homeGrid")->property("count").toInt() == 4; }));
    startup.reset();

    openHome();
    auto *grid = qobject_cast<QQuickItem *>(item("homeGrid"));
    EXPECT_EQ(grid->property("count").toInt(), 4);
    const QStringList favourites = startup->container().get(favoritesProvider).value();
    EXPECT_EQ(favourites.size(), 2);
    EXPECT_EQ(startup->container().get(hiddenChannelsProvider).value().size(), 1);
    EXPECT_FALSE(favourites.contains(startup->container().get(hiddenChannelsProvider).value().first()));
}

// A changed binding takes effect at once in every screen, keys and mouse buttons alike: the
// account screen and its dialog follow it without a restart.
TEST_F(AppRoot, TheAccountScreenFollowsAChangedBindingAtOnce)
{
    prepare([](BoxStore &store) { ASSERT_TRUE(store.open(BoxNames::profiles).ok()); });
    start();
    ASSERT_TRUE(runTask(startup->container().get(profilesProvider).addProfile("Salon", {}, {}, {},
                                                                             QStringLiteral("l.m3u"), {}))
                    .ok());
    ASSERT_TRUE(accountScreenShown());
    // The account's box cannot be opened (a folder stands in its place), so its activation
    // fails and the account screen stays for the rest of the test.
    const QString accountBox = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                   .filePath(QStringLiteral("storage_profile_%1.kbox")
                                                 .arg(startup->container().get(profilesProvider).value().front()->id.toLower()));
    ASSERT_TRUE(QDir().mkpath(accountBox));
    KeyMappingNotifier &mapping = startup->container().get(keyMappingProvider);
    auto *bar = item("messageBar");
    QObject *controller = object("chooseAccountController");
    ASSERT_TRUE(bar && controller);

    // select moves from Enter to W.
    mapping.setKeyBinding(AppAction::select, 119);
    key(Qt::Key_Return);
    spinFor(300ms);
    EXPECT_FALSE(bar->isVisible()) << "Enter still chose the account";
    key(Qt::Key_W);
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); })); // the activation ran (and failed here)
    ASSERT_TRUE(waitFor([&] { return !controller->property("busy").toBool(); }));

    // back moves from Escape to the right button: it leaves multi-select, Escape does not.
    key(Qt::Key_Menu); // the long press
    ASSERT_TRUE(waitFor([&] { return controller->property("multiSelect").toBool(); }));
    mapping.setKeyBinding(AppAction::back, MouseCode::secondaryButton);
    key(Qt::Key_Escape);
    spinFor(200ms);
    EXPECT_TRUE(controller->property("multiSelect").toBool());
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(5, window->height() - 5));
    ASSERT_TRUE(waitFor([&] { return !controller->property("multiSelect").toBool(); }));

    // In the add-account dialog: W types in the name field, F2 (now back) closes the dialog.
    mapping.setKeyBinding(AppAction::back, LogicalKey::f1 + 1);
    key(Qt::Key_Right); // the add card
    key(Qt::Key_W);
    QObject *dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
        dialog = object("addAccountDialog");
        return dialog && dialog->property("opened").toBool();
    }));
    type("tw");
    EXPECT_EQ(find(dialog, "addAccountController")->property("name").toString(), "tw");
    key(Qt::Key_Escape);
    spinFor(200ms);
    EXPECT_TRUE(dialog->property("opened").toBool());
    QSignalSpy closed(dialog, SIGNAL(closed()));
    key(Qt::Key_F2);
    ASSERT_TRUE(waitFor([&] { return closed.count() == 1; }));
}

// A box that cannot be opened (here a folder in place of its file) is named on screen with the
// reason; the boxes before it keep working, and a save into it reports its error.
TEST_F(AppRoot, ABoxThatCannotBeOpenedIsNamedOnScreen)
{
    prepare([](BoxStore &store) { ASSERT_TRUE(QDir().mkpath(store.boxFilePath(BoxNames::profiles))); });
    start();
    EXPECT_EQ(StartupStatus::instance().failedBox(), BoxNames::profiles);
    for (const QString &box : {BoxNames::channels, BoxNames::favorites, BoxNames::settings, BoxNames::schedules,
                               BoxNames::resume})
        EXPECT_TRUE(startup->store().isOpen(box)) << box.toStdString();
    EXPECT_FALSE(startup->store().isOpen(BoxNames::profiles));

    auto *notice = item("startupNoticeText");
    ASSERT_TRUE(notice && notice->isVisible());
    const QString text = notice->property("text").toString();
    EXPECT_TRUE(text.startsWith("Impossible d'ouvrir profilesBox : ")) << text.toStdString();
    EXPECT_TRUE(text.contains(StartupStatus::instance().failureReason())) << text.toStdString();
    EXPECT_FALSE(StartupStatus::instance().failureReason().isEmpty());

    // An account added now is not stored, and the user is told so.
    ASSERT_TRUE(accountScreenShown());
    key(Qt::Key_Return); // empty state: add
    ASSERT_TRUE(waitFor([&] {
        QObject *d = object("addAccountDialog");
        return d && d->property("opened").toBool();
    }));
    type("Salon");
    key(Qt::Key_Return); // to the kind's tile
    key(Qt::Key_Down);
    type("srv.example");
    key(Qt::Key_Return);
    type("jean");
    key(Qt::Key_Return);
    key(Qt::Key_Return); // password empty: on to the add button
    key(Qt::Key_Return);
    auto *bar = item("messageBar");
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }));
    EXPECT_TRUE(bar->property("text").toString().startsWith("Error: Exception: ")) << bar->property("text").toString().toStdString();
    grabTo("accounts-box-failed");
}

} // namespace
