#pragma once

// The application as the module starts it, in-process on a temporary data folder, for the tests
// that drive it as a user does. (Offscreen: nothing here shares a display with the tests beside
// it.)

#include "composition/startup/appstartup.h"
#include "core/box/boxstore.h"
#include "core/records/recordadapters.h"
#include "features/intro/introcontroller.h"
#include "playback/engine/engineoptions.h"

#include "support/namedobjects.h"
#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kelm::test {

using namespace std::chrono_literals;

struct AppRoot : ::testing::Test {
    // Every start opens with the intro: a twentieth of its time here, and its sound played
    // with no sound card.
    void SetUp() override
    {
        IntroController::setDefaultTimeScale(0.05);
        setExtraEngineOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
    }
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
        IntroController::setDefaultTimeScale(1.0);
        setExtraEngineOptions({});
    }

    static QObject *find(QObject *from, const QString &name) { return findNamedObject(from, name); }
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
    // The object name of the item with the keys.
    QString focused()
    {
        QQuickItem *f = window->activeFocusItem();
        return f ? f->objectName() : QStringLiteral("(nothing)");
    }
    // Presses `k` until the focus is on `name` (at most `limit` times); the names met on the way.
    QStringList walkTo(Qt::Key k, const QString &name, int limit = 30)
    {
        QStringList met;
        for (int i = 0; i < limit && focused() != name; ++i) {
            key(k);
            met << focused();
        }
        return met;
    }
    ::testing::AssertionResult focusedOn(const QString &name)
    {
        if (waitFor([&] { return focused() == name; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the focus is on " << focused().toStdString() << ", not "
                                             << name.toStdString();
    }
    // How many screens the root's stack holds.
    int depth() { return item("rootStack")->property("depth").toInt(); }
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

// A playlist file of `count` live channels in the group "TV", in the data folder's parent.
inline QString writePlaylist(int count)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/../tv.m3u");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\n");
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("#EXTINF:-1 group-title=\"TV\",Chaine %1\nhttp://s.test/%1.ts\n").arg(i).toUtf8());
    return QFileInfo(path).absoluteFilePath();
}

} // namespace kelm::test
