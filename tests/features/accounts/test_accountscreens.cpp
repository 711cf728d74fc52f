// The account screens loaded as the app loads them, in an offscreen window, and driven with
// the keys of a remote. (Kelm.Core's static QML plugin is imported once for this program,
// in tests/core/text/test_textsqml.cpp.)

#include "features/accounts/addaccountcontroller.h"
#include "core/profiles/profilesnotifier.h"
#include "features/accounts/chooseaccountcontroller.h"

#include "core/profiles/profilestorefixture.h"
#include "support/fakenavigator.h"
#include "support/waitfor.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kelm;
using namespace kelm::test;

namespace {

const char *kHost = R"qml(
import QtQuick
import QtQuick.Controls
import Kelm.Core
import Kelm.Accounts
ApplicationWindow {
    width: 1280
    height: 800
    visible: true
    ChooseAccountScreen { objectName: "screen"; anchors.fill: parent; focus: true }
}
)qml";

struct AccountScreens : ProfileStoreFixture {
    void addAccounts()
    {
        ASSERT_TRUE(runTask(profiles().addProfile("", "srv.example", "u", "p", {}, {})).ok());
        ASSERT_TRUE(runTask(profiles().addProfile("Films", {}, {}, {}, QStringLiteral("/media/films"), {})).ok());
        ASSERT_TRUE(runTask(profiles().addProfile("Sport", {}, {}, {}, QStringLiteral("http://x/l.m3u"), {})).ok());
    }
    void addAccounts(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(runTask(profiles().addProfile(QStringLiteral("Compte %1").arg(i + 1), {}, {}, {},
                                                      QStringLiteral("http://x/%1.m3u").arg(i), {}))
                            .ok());
    }
    void load(QSize size = {1280, 800})
    {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml")); // not a default import path in Qt 6.4
        QQmlComponent component(engine.get());
        component.setData(kHost, QUrl(QStringLiteral("qrc:/account_screens_test.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        window->resize(size);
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
        window.reset();
        engine.reset();
        ProfileStoreFixture::TearDown();
    }

    // Grid delegates have a visual parent only, so the search follows both trees.
    static void collect(QObject *from, const QString &name, QList<QObject *> &out)
    {
        if (!from)
            return;
        if (from->objectName() == name)
            out << from;
        for (QObject *child : from->children())
            collect(child, name, out);
        if (auto *item = qobject_cast<QQuickItem *>(from))
            for (QQuickItem *child : item->childItems())
                if (child->parent() != from)
                    collect(child, name, out);
    }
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
    template <typename T = QQuickItem>
    T *item(const char *name)
    {
        const QList<QObject *> found = all(name);
        return found.isEmpty() ? nullptr : qobject_cast<T *>(found.first());
    }
    QVariant prop(const char *name, const char *property)
    {
        QQuickItem *found = item(name);
        EXPECT_TRUE(found) << "no item " << name;
        return found ? found->property(property) : QVariant();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(window.get(), k, m); }
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window.get(), *c);
    }

    QQuickItem *grid() { return item("accountGrid"); }
    QQuickItem *currentCell() { return grid()->property("currentItem").value<QQuickItem *>(); }
    int currentIndex() { return grid()->property("currentIndex").toInt(); }
    // The delegate of a grid cell (the one whose cell has this index).
    QQuickItem *cell(int index)
    {
        for (QQuickItem *c : grid()->property("contentItem").value<QQuickItem *>()->childItems())
            if (c->property("index").isValid() && c->property("index").toInt() == index)
                return c;
        return nullptr;
    }
    QQuickItem *inCell(int index, const char *name)
    {
        QList<QObject *> found;
        collect(cell(index), QString::fromLatin1(name), found);
        return found.isEmpty() ? nullptr : qobject_cast<QQuickItem *>(found.first());
    }
    QQuickItem *focused() { return window->activeFocusItem(); }
    // Whether `inner` lies wholly inside the visible part of `viewport`.
    static bool inView(QQuickItem *inner, QQuickItem *viewport)
    {
        const QRectF r = inner->mapRectToItem(viewport, QRectF(0, 0, inner->width(), inner->height()));
        return r.top() >= -0.5 && r.bottom() <= viewport->height() + 0.5;
    }
    bool dialogOpen()
    {
        auto *d = item<QObject>("addAccountDialog");
        return d && d->property("opened").toBool();
    }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *screen = nullptr;
    ChooseAccountController *controller = nullptr;
    InstalledNavigator navigator;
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
    EXPECT_EQ(grid->property("count").toInt(), 4);
    const double cellWidth = grid->property("cellWidth").toDouble();
    EXPECT_EQ(cellWidth, std::floor(grid->width() / 3));
    EXPECT_NEAR(grid->property("cellHeight").toDouble(), cellWidth / 1.1, 1.0);
    EXPECT_LE(grid->width(), 900);
    EXPECT_EQ(prop("badgeLetter", "text").toString(), "?") << "the first account has no name";
    int addCards = 0;
    for (QObject *card : all("addCard"))
        addCards += qobject_cast<QQuickItem *>(card)->isVisible() ? 1 : 0;
    EXPECT_EQ(addCards, 1);

    // A narrow window: two columns and the smaller title.
    window->setWidth(500);
    ASSERT_TRUE(waitFor([&] { return grid->property("cellWidth").toDouble() == std::floor(grid->width() / 2); }));
    EXPECT_EQ(item("title")->property("font").value<QFont>().pixelSize(), 24);
}

TEST_F(AccountScreens, RemoteKeysSelectSeveralAndLeaveMultiSelect)
{
    addAccounts();
    load();
    ASSERT_TRUE(item("accountGrid")->hasActiveFocus());
    EXPECT_FALSE(prop("loadButton", "visible").toBool());

    key(Qt::Key_Menu); // the long press of the first card
    key(Qt::Key_Right);
    key(Qt::Key_Return); // a tap in multi-select mode toggles
    ASSERT_TRUE(waitFor([&] { return controller->selectedCount() == 2; }));
    EXPECT_TRUE(prop("multiModeLabel", "visible").toBool());
    EXPECT_TRUE(prop("loadButton", "visible").toBool());
    EXPECT_EQ(prop("loadButton", "text").toString(), "CHARGER LES PROFILS (2)");

    // Down to the bottom button, then back: multi-select ends and the cards have the focus.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_TRUE(item("loadButton")->hasActiveFocus());
    key(Qt::Key_Escape);
    EXPECT_FALSE(controller->multiSelect());
    EXPECT_FALSE(prop("loadButton", "visible").toBool());
    EXPECT_TRUE(item("accountGrid")->hasActiveFocus());
}

TEST_F(AccountScreens, AHeldSelectIsTheLongPress)
{
    addAccounts();
    load();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &press);
    ASSERT_TRUE(waitFor([&] { return controller->multiSelect(); }));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &release);
    ASSERT_TRUE(waitFor([&] { return controller->selectedCount() == 1; }));
    EXPECT_TRUE(controller->multiSelect()) << "the release of a long press is no tap";
}

TEST_F(AccountScreens, FailedActivationGoesToTheMessageBar)
{
    addAccounts();
    load();
    installProfileActivation(nullptr); // no composition around the screen here
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !navigator->messages.isEmpty(); }));
    EXPECT_EQ(navigator->messages, QStringList{"Error: no activation installed"});
    EXPECT_EQ(navigator->kinds, std::vector<MessageKind>{MessageKind::Error});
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
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        form->setMode(c.mode);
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

    ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 1; }));
    const Profile &p = *profiles().value()[0];
    EXPECT_EQ(p.name, "Salon");
    EXPECT_EQ(p.host, "srv.example:8080");
    EXPECT_EQ(p.username, "jean");
    EXPECT_EQ(p.password, "motdepasse");
    ASSERT_TRUE(waitFor([&] { return item<QObject>("addAccountDialog") == nullptr; }));
    ASSERT_TRUE(waitFor([&] { return prop("accountGrid", "count").toInt() == 2; }));
}

// Each field's select goes on to the next field of the kind, also when that field is a
// labelled one (a focus scope) and a button sits between them in the tab chain.
TEST_F(AccountScreens, AnM3uAccountAddedWithTheKeyboardAlone)
{
    load();
    key(Qt::Key_Return); // empty state: add
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    type("Films");
    key(Qt::Key_Return); // to the server tile
    key(Qt::Key_Right);  // the M3U tile
    key(Qt::Key_Return); // chosen
    auto *form = item<QObject>("addAccountDialog")->findChild<AddAccountController *>();
    ASSERT_TRUE(waitFor([&] { return form->mode() == AddAccountController::M3uList; }));
    key(Qt::Key_Down); // the path, at once (the new layout is the one navigated)
    ASSERT_TRUE(item("pathField")->hasActiveFocus());
    type("http://x/l.m3u");
    key(Qt::Key_Return);
    ASSERT_TRUE(item("epgField")->hasActiveFocus()) << "select went past the guide field";
    type("http://x/g.xml");
    key(Qt::Key_Return);
    ASSERT_TRUE(item("addButton")->hasActiveFocus());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 1; }));
    const Profile &p = *profiles().value()[0];
    EXPECT_EQ(p.name, "Films");
    EXPECT_EQ(p.m3uUrl, "http://x/l.m3u");
    EXPECT_EQ(p.epgUrl, "http://x/g.xml");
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
    EXPECT_TRUE(profiles().value().empty());
    EXPECT_EQ(profilesBox().length().value(), 0);
}

// Eight accounts at every window size: each move of the keyboard's card keeps it in view,
// down to the add card (the grid follows the focus).
TEST_F(AccountScreens, TheKeyboardsCardStaysInViewAtEverySize)
{
    addAccounts(8);
    const QSize sizes[] = {{1920, 1080}, {1280, 720}, {960, 540}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        load(size);
        ASSERT_TRUE(waitFor([&] { return window->width() == size.width() && grid()->height() > 0; }));
        ASSERT_TRUE(grid()->hasActiveFocus());
        const int columns = grid()->property("columns").toInt();
        // Right to the end of the row, then down, until the add card.
        int steps = 0;
        while (currentIndex() < 8 && steps++ < 40) {
            // Right along the row; at its end, down (to the next row's nearest card).
            key((currentIndex() + 1) % columns == 0 ? Qt::Key_Down : Qt::Key_Right);
            ASSERT_TRUE(currentCell());
            EXPECT_TRUE(inView(currentCell(), grid())) << "cell " << currentIndex() << " is out of view";
        }
        EXPECT_EQ(currentIndex(), 8) << "the add card is reached";
        EXPECT_TRUE(inCell(8, "addCard")->isVisible());
        // And all the way back up.
        while (currentIndex() >= columns) {
            key(Qt::Key_Up);
            EXPECT_TRUE(inView(currentCell(), grid())) << "cell " << currentIndex() << " is out of view";
        }
        window.reset();
        engine.reset();
    }
}

TEST_F(AccountScreens, DownFromTheEndOfARowReachesTheShorterRowBelow)
{
    addAccounts(4); // 3 columns: four cards and the add card, which sits under the first column
    load();
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    ASSERT_EQ(currentIndex(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(currentIndex(), 4);
}

TEST_F(AccountScreens, TheDialogScrollsTheFocusedFieldIntoViewInASmallWindow)
{
    load({960, 540});
    key(Qt::Key_Return); // empty state: add
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    auto *body = item("dialogBody");
    ASSERT_TRUE(body);
    ASSERT_LT(body->height(), body->property("contentHeight").toReal()) << "the form is taller than the window";
    // name -> the current kind's tile -> server -> user name -> password
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    auto *password = item("passwordField");
    ASSERT_TRUE(password->hasActiveFocus());
    EXPECT_TRUE(inView(password, body)) << "the password field is below the visible part";
    key(Qt::Key_Down);
    EXPECT_TRUE(item("addButton")->hasActiveFocus());
    key(Qt::Key_Up);
    EXPECT_TRUE(password->hasActiveFocus());
    // And back up to the name field, which scrolls back into view.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Up);
    EXPECT_TRUE(item("nameField")->hasActiveFocus());
    EXPECT_TRUE(inView(item("nameField"), body));
}

TEST_F(AccountScreens, TabAndShiftTabNeverGetStuck)
{
    addAccounts();
    load();
    key(Qt::Key_Menu); // multi-select: the bottom button is there too
    const auto walk = [&](Qt::Key k, Qt::KeyboardModifiers m) {
        QStringList seen;
        for (int i = 0; i < 6; ++i) {
            key(k, m);
            const QString name = grid()->hasActiveFocus() ? QStringLiteral("accountGrid")
                                 : focused()                ? focused()->objectName()
                                                            : QString();
            if (!seen.contains(name))
                seen << name;
        }
        seen.sort();
        return seen;
    };
    const QStringList all{"accountGrid", "loadButton", "quitButton"};
    EXPECT_EQ(walk(Qt::Key_Tab, {}), all);
    EXPECT_EQ(walk(Qt::Key_Tab, Qt::ShiftModifier), all);
}

TEST_F(AccountScreens, ASelectedCardKeepsItsFocusRing)
{
    addAccounts();
    load();
    key(Qt::Key_Menu); // the first card: selected and current
    ASSERT_TRUE(waitFor([&] { return controller->selectedCount() == 1; }));
    EXPECT_TRUE(inCell(0, "focusRing")->isVisible()) << "the selected card must still show the keyboard";
    EXPECT_TRUE(inCell(0, "checkMark")->isVisible());
    key(Qt::Key_Right);
    EXPECT_FALSE(inCell(0, "focusRing")->isVisible());
    EXPECT_TRUE(inCell(1, "focusRing")->isVisible());
}

// After a deletion the next card slides under the pointer: the second click of a double-click
// must not delete it too.
TEST_F(AccountScreens, ADoubleClickOnDeleteRemovesOneAccount)
{
    addAccounts();
    load();
    controller->setMonotonicClock([] { return qint64(1000); }); // however slow the machine, no time passes
    auto *button = inCell(0, "deleteButton");
    ASSERT_TRUE(button && button->isVisible());
    const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseMove(window.get(), at);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 2; }));
    // The next card has slid into the first cell, its delete button under the pointer.
    ASSERT_TRUE(waitFor([&] {
        auto *name = inCell(0, "cardName");
        auto *b = inCell(0, "deleteButton");
        return name && name->property("text").toString() == "Films" && b && b->isVisible();
    }));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, at); // the second click of the gesture
    EXPECT_EQ(profilesBox().length().value(), 2) << "a second account went";

    // Once the pointer has left the button and come back, it deletes again.
    // (Hover comes with the next frame on a busy machine: wait for it.)
    const auto hovered = [&] {
        for (QObject *o : inCell(0, "deleteButton")->children())
            if (o->property("leftAtDeletion").isValid())
                return o->property("containsMouse").toBool();
        return false;
    };
    // (The card slid under a pointer that did not move, so the scene has not seen it hover that
    // button yet: a real pointer moves across it on its way out.)
    QTest::mouseMove(window.get(), at + QPoint(1, 1));
    ASSERT_TRUE(waitFor([&] {
        QTest::mouseMove(window.get(), QPoint(5, 5));
        return !hovered();
    }));
    ASSERT_TRUE(waitFor([&] {
        QTest::mouseMove(window.get(), at);
        return hovered();
    }));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitFor([&] { return profiles().value().size() == 1; }));
}

} // namespace
