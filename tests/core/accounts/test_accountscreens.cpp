// The account screens loaded as the app loads them, in an offscreen window, and driven with
// the keys of a remote. (Kelm.Core's static QML plugin is imported once for this program,
// in tests/core/text/test_textsqml.cpp.)

#include "core/accounts/addaccountcontroller.h"
#include "core/accounts/chooseaccountcontroller.h"
#include "core/profiles/profilesnotifier.h"

#include "profiles/profilestorefixture.h"
#include "support/waitfor.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kelm;
using namespace kelm::test;

namespace {

// Loads the account chooser in a real window over the fixture's profile store, sends it key
// events, and checks item properties, controller state and stored accounts. A test that wants
// accounts stores them first, then load() creates the engine and the window and finds the screen
// and its controller. Items are looked up by objectName at the moment of each check, because the
// add dialog appears and disappears during a test. Dialog changes, saves and activation results
// arrive later than the key that caused them, so these are awaited with waitFor.
const char *kHost = R"qml(
import QtQuick
import QtQuick.Controls
import Kelm.Core
ApplicationWindow {
    width: 1280
    height: 800
    visible: true
    ChooseAccountScreen { objectName: "screen"; anchors.fill: parent }
}
)qml";

struct AccountScreens : ProfileStoreFixture {
    // One account of each kind: a server with a login, a local folder, a list address. The first
    // has no name on purpose, so that its badge has to fall back to "?". An ASSERT in here leaves
    // only this helper, and the calling test goes on.
    void addAccounts()
    {
        ASSERT_TRUE(runTask(profiles().addProfile("", "srv.example", "u", "p", {}, {})).ok());
        ASSERT_TRUE(runTask(profiles().addProfile("Films", {}, {}, {}, QStringLiteral("/media/films"), {})).ok());
        ASSERT_TRUE(runTask(profiles().addProfile("Sport", {}, {}, {}, QStringLiteral("http://x/l.m3u"), {})).ok());
    }
    void load()
    {
        // The engine has to outlive every object created from it, so it is a member, while the
        // component may go once the window exists.
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml")); // not a default import path in Qt 6.4
        QQmlComponent component(engine.get());
        component.setData(kHost, QUrl(QStringLiteral("qrc:/account_screens_test.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // create() hands the root object to its caller, so the unique_ptr owns the window. A root
        // that is no QQuickWindow casts to null and stops at the check below.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // Key events end up at the item with active focus, which needs an active window; the tests
        // also check hasActiveFocus().
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        screen = window->findChild<QQuickItem *>("screen");
        ASSERT_TRUE(screen);
        controller = screen->findChild<ChooseAccountController *>();
        ASSERT_TRUE(controller);
        // Let the grid lay out its delegates.
        ASSERT_TRUE(waitFor([&] { return !controller->hasProfiles() || item("badgeLetter"); }));
    }
    void TearDown() override
    {
        // The window goes before the engine its QML objects run in, and the base fixture goes
        // last, once no screen is left to use the store.
        window.reset();
        engine.reset();
        ProfileStoreFixture::TearDown();
    }

    // Grid delegates have a visual parent only, so the search follows both trees.
    static void collect(QObject *from, const QString &name, QList<QObject *> &out)
    {
        // all() passes the window as it is, which is null when load() stopped early.
        if (!from)
            return;
        if (from->objectName() == name)
            out << from;
        for (QObject *child : from->children())
            collect(child, name, out);
        // A child whose QObject parent is this same item was already visited by the loop above.
        // Without that check its subtree would be walked twice at each level, doubling the work
        // with every step down.
        if (auto *item = qobject_cast<QQuickItem *>(from))
            for (QQuickItem *child : item->childItems())
                if (child->parent() != from)
                    collect(child, name, out);
    }
    // The window itself is no item, so the visual tree needs a second walk from its content item.
    // What both walks reach is in the list twice, and the copies are dropped with the first
    // position kept. Otherwise one visible add card could be counted as two.
    QList<QObject *> all(const char *name)
    {
        QList<QObject *> out;
        collect(window.get(), QString::fromLatin1(name), out);
        if (window)
            collect(window->contentItem(), QString::fromLatin1(name), out);
        QList<QObject *> unique;
        for (QObject *o : out)
            if (!unique.contains(o))
                unique << o;
        return unique;
    }
    // Gives the first match, or null when there is none or it has another type. A popup is a
    // QObject but no QQuickItem, so dialogs are asked for with item<QObject>.
    template <typename T = QQuickItem>
    T *item(const char *name)
    {
        const QList<QObject *> found = all(name);
        return found.isEmpty() ? nullptr : qobject_cast<T *>(found.first());
    }
    // A missing item is recorded as a failure here. The invalid QVariant returned would otherwise
    // read as false or 0 and let an EXPECT_FALSE pass for an item that is not there.
    QVariant prop(const char *name, const char *property)
    {
        QQuickItem *found = item(name);
        EXPECT_TRUE(found) << "no item " << name;
        return found ? found->property(property) : QVariant();
    }
    void key(Qt::Key k) { QTest::keyClick(window.get(), k); }
    // Each byte is sent as one key click to whatever has the focus, so the text has to be ASCII
    // and the right field has to be focused beforehand.
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window.get(), *c);
    }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Both pointers belong to the window's object tree: set by load(), valid until TearDown()
    // resets the window.
    QQuickItem *screen = nullptr;
    ChooseAccountController *controller = nullptr;
};

TEST_F(AccountScreens, NoAccountShowsTheEmptyStateOnly)
{
    load();
    EXPECT_TRUE(prop("emptyState", "visible").toBool());
    EXPECT_FALSE(prop("accountGrid", "visible").toBool());
    EXPECT_EQ(prop("accountGrid", "count").toInt(), 0) << "no add card without an account";
    EXPECT_EQ(prop("title", "text").toString(), "CHOISISSEZ VOTRE COMPTE");
    EXPECT_EQ(item("title")->property("font").value<QFont>().pixelSize(), 32);
    EXPECT_TRUE(item("emptyAddButton")->hasActiveFocus()) << "a remote can add the first account";

    // Enter on it opens the dialog.
    key(Qt::Key_Return);
    // Two steps, because the dialog object exists before "opened" turns true at the end of its
    // opening; the second wait dereferences what the first has found.
    ASSERT_TRUE(waitFor([&] { return item<QObject>("addAccountDialog") != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return item<QObject>("addAccountDialog")->property("opened").toBool(); }));
}

TEST_F(AccountScreens, ThreeAccountsInAGridWithTheAddCardLast)
{
    addAccounts();
    load();
    auto *grid = item("accountGrid");
    EXPECT_FALSE(prop("emptyState", "visible").toBool());
    EXPECT_TRUE(grid->isVisible());
    // Three accounts and the add card.
    EXPECT_EQ(grid->property("count").toInt(), 4);
    const double cellWidth = grid->property("cellWidth").toDouble();
    EXPECT_EQ(cellWidth, std::floor(grid->width() / 3));
    // With a grid 900 wide the cells are 300 wide and 300 / 1.1 = 272.7 high; the tolerance of one
    // pixel leaves room for rounding.
    EXPECT_NEAR(grid->property("cellHeight").toDouble(), cellWidth / 1.1, 1.0);
    EXPECT_LE(grid->width(), 900);
    EXPECT_EQ(prop("badgeLetter", "text").toString(), "?") << "the first account has no name";
    // Visible cards are counted, not instances, since a delegate may hold an add card that it
    // keeps hidden.
    int addCards = 0;
    for (QObject *card : all("addCard"))
        addCards += qobject_cast<QQuickItem *>(card)->isVisible() ? 1 : 0;
    EXPECT_EQ(addCards, 1);

    // A narrow window: two columns and the smaller title.
    window->setWidth(500);
    // The new width reaches the grid through the event loop. A grid 460 wide, for example, would
    // then have cells of 460 / 2 = 230.
    QTest::qWait(20);
    EXPECT_EQ(grid->property("cellWidth").toDouble(), std::floor(grid->width() / 2));
    EXPECT_EQ(item("title")->property("font").value<QFont>().pixelSize(), 24);
}

TEST_F(AccountScreens, RemoteKeysSelectSeveralAndLeaveMultiSelect)
{
    addAccounts();
    load();
    ASSERT_TRUE(item("accountGrid")->hasActiveFocus());
    EXPECT_FALSE(prop("loadButton", "visible").toBool());

    key(Qt::Key_Space); // long press on the first card
    key(Qt::Key_Right);
    key(Qt::Key_Return); // a tap in multi-select mode toggles
    ASSERT_TRUE(waitFor([&] { return controller->selectedCount() == 2; }));
    EXPECT_TRUE(prop("multiModeLabel", "visible").toBool());
    EXPECT_TRUE(prop("loadButton", "visible").toBool());
    EXPECT_EQ(prop("loadButton", "text").toString(), "CHARGER LES PROFILS (2)");

    key(Qt::Key_Escape);
    EXPECT_FALSE(controller->multiSelect());
    EXPECT_FALSE(prop("loadButton", "visible").toBool());
}

TEST_F(AccountScreens, FailedActivationShowsTheRedBar)
{
    addAccounts();
    load();
    installProfileActivation(nullptr); // the placeholder the app has for now
    EXPECT_FALSE(prop("messageBar", "visible").toBool());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return prop("messageBar", "visible").toBool(); }));
    EXPECT_EQ(prop("messageBar", "text").toString(), "Error: Exception: activation not available yet");
    EXPECT_EQ(prop("messageBar", "color").value<QColor>(), QColor("#D32F2F"));
    // Only the account that was tried is selected, so the user can try again or choose another.
    EXPECT_EQ(controller->selection().size(), 1) << "the screen stays as it was";
}

TEST_F(AccountScreens, AddDialogShowsTheFieldsOfEachKind)
{
    addAccounts();
    load();
    QMetaObject::invokeMethod(screen, "openAddAccountDialog");
    ASSERT_TRUE(waitFor([&] { return item<QObject>("addAccountDialog") != nullptr; }));
    QObject *dialog = item<QObject>("addAccountDialog");
    auto *form = dialog->findChild<AddAccountController *>();
    ASSERT_TRUE(form);

    struct Case {
        AddAccountController::Mode mode;
        QStringList shown, hidden;
        QColor colour;
        QString pathLabel;
    };
    const Case cases[] = {
        {AddAccountController::Server, {"serverField", "usernameField", "passwordField"},
         {"pathField", "epgField", "androidNote"}, QColor("#2196F3"), {}},
        {AddAccountController::M3uList, {"pathField", "epgField"},
         {"serverField", "passwordField", "androidNote"}, QColor("#9C27B0"), "URL ou Chemin Fichier"},
        {AddAccountController::LocalFolder, {"pathField", "androidNote"},
         {"serverField", "epgField"}, QColor("#FF9800"), "Dossier ou Vidéo"},
    };
    // One dialog goes through all kinds in turn, so a case also checks that fields of the kind
    // before are gone: serverField is shown for Server and has to be hidden for M3uList.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        form->setMode(c.mode);
        QTest::qWait(10);
        for (const QString &name : c.shown)
            EXPECT_TRUE(dialog->findChild<QQuickItem *>(name)->isVisible()) << name.toStdString();
        for (const QString &name : c.hidden)
            EXPECT_FALSE(dialog->findChild<QQuickItem *>(name)->isVisible()) << name.toStdString();
        auto *add = dialog->findChild<QQuickItem *>("addButton");
        EXPECT_EQ(add->property("fillColor").value<QColor>(), c.colour);
        if (!c.pathLabel.isEmpty())
            EXPECT_EQ(dialog->findChild<QQuickItem *>("pathField")->property("label").toString(), c.pathLabel);
    }
    auto *password = dialog->findChild<QQuickItem *>("passwordField");
    EXPECT_EQ(password->property("echoMode").toInt(), 2 /* TextInput.Password */);
    EXPECT_EQ(dialog->findChild<QQuickItem *>("androidNote")->property("text").toString(),
              "Note : Sur Android, sélectionnez un fichier. Sur Windows, un dossier.");
}

TEST_F(AccountScreens, AServerAccountAddedWithTheKeyboardAlone)
{
    load();
    key(Qt::Key_Return); // empty state: add
    ASSERT_TRUE(waitFor([&] {
        auto *d = item<QObject>("addAccountDialog");
        return d && d->property("opened").toBool();
    }));
    type("Salon");
    key(Qt::Key_Return); // to the current kind's tile
    key(Qt::Key_Down);   // to the server address
    type("srv.example:8080");
    key(Qt::Key_Return);
    type("jean");
    key(Qt::Key_Return);
    type("motdepasse");
    key(Qt::Key_Return); // to the add button
    key(Qt::Key_Return); // add

    // The keys only start the save; the account is in the store some turns of the event loop
    // later.
    ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 1; }));
    const Profile &p = *profiles().value()[0];
    EXPECT_EQ(p.name, "Salon");
    EXPECT_EQ(p.host, "srv.example:8080");
    EXPECT_EQ(p.username, "jean");
    EXPECT_EQ(p.password, "motdepasse");
    ASSERT_TRUE(waitFor([&] { return item<QObject>("addAccountDialog") == nullptr; }));
    // The new account and the add card, which was absent while there was no account.
    ASSERT_TRUE(waitFor([&] { return prop("accountGrid", "count").toInt() == 2; }));
}

TEST_F(AccountScreens, EscapeClosesTheDialogWithoutSaving)
{
    load();
    QMetaObject::invokeMethod(screen, "openAddAccountDialog");
    ASSERT_TRUE(waitFor([&] {
        auto *d = item<QObject>("addAccountDialog");
        return d && d->property("opened").toBool();
    }));
    type("Brouillon");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return item<QObject>("addAccountDialog") == nullptr; }));
    // A save started by mistake would finish late, so the loop runs a little longer before the
    // store is checked for being empty.
    spinFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(profiles().value().empty());
}

} // namespace
