// The application as the module starts it, in-process on a temporary data folder: the
// composition's root window, its navigation and message bar, and what the user sees first.
// (Offscreen: nothing here shares a display with the tests beside it.)

#include "composition/startup/appstartup.h"
#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/favorites.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/selectedcategory.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/profiles/profilesnotifier.h"
#include "core/records/recordadapters.h"
#include "core/startup/startupstatus.h"
#include "core/text/translate.h"

#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSValue>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Kelm_CorePlugin)
Q_IMPORT_QML_PLUGIN(Kelm_CataloguePlugin)
Q_IMPORT_QML_PLUGIN(Kelm_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_RecordingPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_AppPlugin)

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

struct AppRoot : ::testing::Test {
    // Writes into the data folder before the app opens it, as an earlier run would have.
    void prepare(const std::function<void(BoxStore &)> &write)
    {
        BoxStore store;
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        ASSERT_TRUE(QDir().mkpath(folder));
        store.initialise(folder);
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        write(store);
        store.waitForWrites();
    }
    void start()
    {
        startup = std::make_unique<NormalStartup>(appStartupHooks());
        startup->openData();
        window = startup->startUi();
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        startup.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Screens made by the StackView and dialogs made by a screen have a visual parent only: the
    // search follows both trees.
    static QObject *find(QObject *from, const QString &name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QObject *child : from->children())
            if (QObject *found = find(child, name))
                return found;
        if (auto *item = qobject_cast<QQuickItem *>(from))
            for (QQuickItem *child : item->childItems())
                if (child->parent() != from)
                    if (QObject *found = find(child, name))
                        return found;
        return nullptr;
    }
    QObject *object(const char *name) { return find(window->contentItem(), QString::fromLatin1(name)); }
    QQuickItem *item(const char *name) { return qobject_cast<QQuickItem *>(object(name)); }
    ::testing::AssertionResult accountScreenShown()
    {
        return waitFor([&] {
            auto *screen = item("chooseAccountScreen");
            auto *stack = item("rootStack");
            return screen && stack && stack->property("currentItem").value<QQuickItem *>() == screen
                   && stack->property("busy").toBool() == false;
        }, 15s);
    }
    ::testing::AssertionResult homeShown()
    {
        return waitFor([&] {
            auto *screen = item("homeScreen");
            auto *stack = item("rootStack");
            return screen && stack && stack->property("currentItem").value<QQuickItem *>() == screen
                   && stack->property("busy").toBool() == false;
        }, 15s);
    }
    void key(Qt::Key k) { QTest::keyClick(window, k); }
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }
    QString grabTo(const QString &name)
    {
        QDir().mkpath(KELM_BUILD_DIR "/screenshots");
        const QString path = QStringLiteral(KELM_BUILD_DIR "/screenshots/") + name + QStringLiteral(".png");
        window->grabWindow().save(path);
        return path;
    }

    TempDataFolder data;
    std::unique_ptr<NormalStartup> startup;
    QQuickWindow *window = nullptr;
};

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

// A playlist file of `count` live channels in the group "TV", in the data folder's parent.
QString writePlaylist(int count)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/../tv.m3u");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\n");
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("#EXTINF:-1 group-title=\"TV\",Chaine %1\nhttp://s.test/%1.ts\n").arg(i).toUtf8());
    return QFileInfo(path).absoluteFilePath();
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
    startup->container().get(contentListProvider).publish(ContentListState::data(ContentList{}));
    ASSERT_TRUE(runTask(startup->container().get(contentListProvider).loadSelectedProfiles(
                            startup->container().get(profilesProvider).value(), false))
                    .ok());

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
    key(Qt::Key_Return); // plays through the navigator (its seam answers for now)
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->property("text").toString(), "Error: Exception: player not available yet");

    // Back never returns to the account choice.
    key(Qt::Key_Escape);
    QTest::qWait(100);
    EXPECT_TRUE(homeShown());
    EXPECT_EQ(item("rootStack")->property("depth").toInt(), 1);

    // Up from the first row reaches the header's buttons.
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    ASSERT_TRUE(waitFor([&] { return current() < 4; }));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return item("homeHeader")->hasActiveFocus(); }));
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
