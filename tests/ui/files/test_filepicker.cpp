// The app's own file and folder chooser (used where the platform has no native dialog): its
// rows, and the whole dialog driven with the remote's keys in an offscreen window.

#include "ui/files/folderbrowser.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "ui/files/quickfiledialogs.h"

#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

void touch(const QString &path)
{
    QFile f(path);
    // Opening for writing is enough to create an empty file. A failed assertion leaves only this
    // function; the test is marked as failed but goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A folder with sub-folders and files of several kinds, names in mixed case.
struct Tree {
    QTemporaryDir dir;
    Tree()
    {
        // The folders come first because opening a file for writing does not create its parent,
        // and Films/x.m3u needs Films.
        for (const char *folder : {"séries", "Films", "archives", ".cachées"})
            QDir(dir.path()).mkpath(QString::fromUtf8(folder));
        for (const char *file : {"b.m3u", "A.M3U8", "notes.txt", "photo.jpg", ".hidden.m3u", "Films/x.m3u"})
            touch(dir.path() + "/" + QString::fromUtf8(file));
    }
    // cleanPath drops the trailing slash that an empty `relative` leaves, so the result can be
    // compared directly with the folder the browser reports.
    QString path(const char *relative = "") const { return QDir::cleanPath(dir.path() + "/" + relative); }
};

// The names in row order, so a position in this list is also a row number for open() and for the
// list on screen.
QStringList names(const FolderBrowser &b)
{
    QStringList out;
    for (int i = 0; i < b.rowCount(); ++i)
        out << b.data(b.index(i), FolderBrowser::NameRole).toString();
    return out;
}

TEST(FolderBrowser, ListsTheWayUpThenFoldersThenMatchingFiles)
{
    Tree tree;
    FolderBrowser b;
    b.setNameFilters({"M3U (*.m3u *.m3u8 *.txt)"});
    b.setFolder(tree.path());
    // Case never decides the order nor the match; hidden entries stay hidden.
    EXPECT_EQ(names(b), (QStringList{"..", "archives", "Films", "séries", "A.M3U8", "b.m3u", "notes.txt"}));
    EXPECT_TRUE(b.data(b.index(0), FolderBrowser::IsParentRole).toBool());
    EXPECT_FALSE(b.empty());

    b.setFoldersOnly(true);
    EXPECT_EQ(names(b), (QStringList{"..", "archives", "Films", "séries"}));

    // A folder opens (and gives no path); a file is the choice.
    b.setFoldersOnly(false);
    // Row 2 is Films, after the way up and archives. The browser now lists that folder, so the row
    // numbers below count from its own rows.
    EXPECT_EQ(b.open(2), QString());
    EXPECT_EQ(b.folder(), tree.path("Films"));
    EXPECT_EQ(names(b), (QStringList{"..", "x.m3u"}));
    EXPECT_EQ(b.open(1), QDir::toNativeSeparators(tree.path("Films/x.m3u")));
    EXPECT_EQ(b.open(0), QString()); // the way up
    EXPECT_EQ(b.folder(), tree.path());
    // A row that does not exist gives the same empty answer as a folder, and is no error.
    EXPECT_EQ(b.open(99), QString());

    // An empty folder and one that cannot be read are told apart: the first is empty but readable.
    b.setFolder(tree.path("archives"));
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(b.readable());
    b.setFolder(tree.path("nowhere"));
    EXPECT_FALSE(b.readable());
    EXPECT_EQ(names(b), QStringList{".."}) << "a folder that cannot be listed still has the way up";
}

TEST(FolderBrowser, PatternsOfQtNameFilters)
{
    // The label and brackets are dropped, a filter without brackets is taken as bare patterns, and
    // the order is kept across several filters.
    EXPECT_EQ(FolderBrowser::patternsOf({"M3U (*.m3u *.m3u8 *.txt)"}), (QStringList{"*.m3u", "*.m3u8", "*.txt"}));
    EXPECT_EQ(FolderBrowser::patternsOf({"*.a *.b", "Images (*.png)"}), (QStringList{"*.a", "*.b", "*.png"}));
    EXPECT_TRUE(FolderBrowser::patternsOf({}).isEmpty());
}

// The whole chooser as the add-account dialog opens it, with the keyboard alone, in the UI
// language.
struct FilePicker : ::testing::Test {
    void SetUp() override
    {
        oldHome = qgetenv("HOME");
        container = std::make_unique<StateContainer>();
        // The tests compare visible texts in English, so the language is fixed before any QML is
        // loaded.
        container->get(languageProvider).setLanguage("en");
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 960; height: 540; "
                          "visible: true; Item { objectName: \"anchor\" } }",
                          QUrl(QStringLiteral("qrc:/file_picker_test.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window);
        // The key presses and focus checks need a window that is really shown, also on the
        // offscreen platform.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        dialogs = std::make_unique<QuickFileDialogs>(window->findChild<QQuickItem *>("anchor"));
        // A native dialog would not be part of this window, and the lookups and key presses below
        // could not reach it.
        dialogs->setUseNativeDialog(false);
    }
    void TearDown() override
    {
        // Released in reverse order of creation: the dialogs were given an item of the window, and
        // the window came from the engine. This also runs when SetUp stopped early, where
        // resetting an empty pointer does nothing.
        dialogs.reset();
        window.reset();
        engine.reset();
        container.reset();
        qputenv("HOME", oldHome);
    }
    // Looked up afresh on each call, and null while there is no chooser in the window. inPicker()
    // uses the result unchecked, so wait for open() before calling it.
    QObject *picker() { return window->findChild<QObject *>("kelmAccountFilePicker"); }
    QQuickItem *inPicker(const char *name)
    {
        auto *content = picker()->property("contentItem").value<QQuickItem *>();
        return content ? content->findChild<QQuickItem *>(name) : nullptr;
    }
    // A popup's `opened` turns true only when it is fully open, after any enter transition, so
    // keys sent from then on reach it.
    bool open() { return picker() && picker()->property("opened").toBool(); }
    void key(Qt::Key k) { QTest::keyClick(window.get(), k); }
    // Moves the list to the row named `name`.
    void goTo(const QString &name)
    {
        auto *list = inPicker("pickerList");
        auto *browser = picker()->findChild<FolderBrowser *>("folderBrowser");
        const int target = names(*browser).indexOf(name);
        ASSERT_GE(target, 0) << name.toStdString();
        // Only moves down, so the current row must be at or above the target. From row 0, Films in
        // row 2 takes two presses.
        while (list->property("currentIndex").toInt() < target)
            key(Qt::Key_Down);
        ASSERT_EQ(list->property("currentIndex").toInt(), target);
    }

    std::unique_ptr<StateContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QuickFileDialogs> dialogs;
    QByteArray oldHome;
};

TEST_F(FilePicker, AFileIsChosenWithTheKeyboardAlone)
{
    Tree tree;
    qputenv("HOME", tree.path().toUtf8()); // the chooser starts at home
    // The outer optional says whether the coroutine has finished, the inner one what it gave: a
    // path, or nothing when cancelled.
    std::optional<std::optional<QString>> chosen;
    // Named and kept for the whole test: the suspended coroutine reaches `chosen` and `dialogs`
    // through this closure, which must therefore outlive it.
    auto picking = [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> task = dialogs->pickFile(QStringList{"M3U (*.m3u *.m3u8 *.txt)"});
        chosen = co_await std::move(task);
    };
    // Runs up to the first suspension and returns with the chooser still to be answered; the key
    // presses below let it finish.
    picking();
    ASSERT_TRUE(waitFor([&] { return open(); }));
    EXPECT_EQ(inPicker("pickerTitle")->property("text").toString(), "Choose a file");
    EXPECT_EQ(inPicker("pickerPath")->property("text").toString(), tree.path());
    ASSERT_TRUE(inPicker("pickerList")->hasActiveFocus());

    goTo("Films");
    key(Qt::Key_Return); // into the folder: the focus stays in the list, on its first row
    // The path is the sign that the new folder is shown. Without this wait, goTo could still read
    // the rows of the old one.
    ASSERT_TRUE(waitFor([&] { return inPicker("pickerPath")->property("text").toString() == tree.path("Films"); }));
    EXPECT_TRUE(inPicker("pickerList")->hasActiveFocus());
    EXPECT_EQ(inPicker("pickerList")->property("currentIndex").toInt(), 0);
    goTo("x.m3u");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, QDir::toNativeSeparators(tree.path("Films/x.m3u")));
}

TEST_F(FilePicker, AFolderIsChosenOrTheChoiceCancelledWithBack)
{
    Tree tree;
    qputenv("HOME", tree.path().toUtf8());
    std::optional<std::optional<QString>> chosen;
    auto picking = [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> task = dialogs->pickFolder();
        chosen = co_await std::move(task);
    };
    picking();
    ASSERT_TRUE(waitFor([&] { return open(); }));
    EXPECT_EQ(inPicker("pickerTitle")->property("text").toString(), "Choose a folder");
    goTo("séries");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return inPicker("pickerPath")->property("text").toString() == tree.path("séries"); }));
    // Down past the list to the buttons: "Use this folder" is the choice.
    key(Qt::Key_Down);
    // séries is empty, so its only row is the way up: one Down leaves the list for the buttons,
    // and Right moves on to the accept button.
    key(Qt::Key_Right);
    ASSERT_EQ(window->activeFocusItem()->objectName(), "pickerAccept");
    EXPECT_EQ(window->activeFocusItem()->property("text").toString(), "Use this folder");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, QDir::toNativeSeparators(tree.path("séries")));

    // Back cancels: nothing chosen.
    chosen.reset();
    // `chosen` was reset first, since the wait after Escape would otherwise pass at once on the
    // first answer.
    picking();
    ASSERT_TRUE(waitFor([&] { return open(); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return chosen.has_value(); }));
    // The coroutine has finished, but with an empty inner value; a chooser still waiting would
    // have left the outer one empty.
    EXPECT_EQ(*chosen, std::nullopt);
}

} // namespace

TEST_F(FilePicker, AFileToWriteIsNamedInTheFolderShown)
{
    Tree tree;
    qputenv("HOME", tree.path().toUtf8());
    std::optional<std::optional<QString>> chosen;
    auto saving = [&]() -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> task =
            dialogs->saveFile("Save the configuration", "IPTV_Backup.iptv", QStringList{"Backup (*.iptv *.json)"});
        chosen = co_await std::move(task);
    };
    saving();
    ASSERT_TRUE(waitFor([&] { return open(); }));
    EXPECT_EQ(inPicker("pickerTitle")->property("text").toString(), "Save the configuration");
    auto *name = inPicker("pickerFileName");
    ASSERT_TRUE(name && name->isVisible());
    EXPECT_EQ(name->property("text").toString(), "IPTV_Backup.iptv");
    // The focus belongs to the editor inside the name field, reached through its `input` property,
    // and may arrive only after the chooser has opened.
    ASSERT_TRUE(waitFor([&] { return name->property("input").value<QQuickItem *>()->hasActiveFocus(); }));
    // Select in the name field moves on to the save button; select there writes in home.
    key(Qt::Key_Return);
    ASSERT_EQ(window->activeFocusItem()->objectName(), "pickerAccept");
    EXPECT_EQ(window->activeFocusItem()->property("text").toString(), "Save");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, QDir::toNativeSeparators(tree.path("IPTV_Backup.iptv")));

    // A name that leaves the folder is not taken.
    FolderBrowser browser;
    browser.setFolder(tree.path());
    // Blank names, the parent folder and names with either kind of slash are refused, the
    // backslash even where the file system would allow it in a name.
    for (const char *bad : {"", " ", "..", "../x.iptv", "a/b.iptv", "a\\b.iptv"})
        EXPECT_EQ(browser.savePath(QString::fromUtf8(bad)), QString()) << bad;
    // Spaces around the name are trimmed, and the file does not have to exist yet.
    EXPECT_EQ(browser.savePath(" b.json "), tree.path("b.json"));
}
