// The multi-view drawn for real on an X server of its own: four live streams made by ffmpeg
// play at once in the grid from the stored layout, one heard; the keyboard moves the heard
// slot, maximises it and comes back, and the hidden slots keep their engine players meanwhile.
// The window runs in a child process (this test program again); its pictures go to
// <build>/screenshots/multiview-*.png.

#include "features/multiview/multiviewcontroller.h"
#include "playback/playertestsupport.h"

#include "playback/surface/streamview.h"
#include "support/loopbackhttpserver.h"
#include "support/screenwindow.h"
#include "support/testmedia.h"
#include "support/waitfor.h"
#include "support/windowchild.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <cstdio>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

const char *const ChildVariable = "KELM_MULTIVIEW_WINDOW";

// By object name among the visual children too: tiles come from a Repeater and their surfaces
// from a Loader, which give them no QObject parent.
template <typename T>
T *findNamed(QQuickItem *from, const QString &name)
{
    if (auto *found = qobject_cast<T *>(from); found && from->objectName() == name)
        return found;
    for (QQuickItem *child : from->childItems())
        if (T *found = findNamed<T>(child, name))
            return found;
    return nullptr;
}

class MultiViewWindowChild : public PlayerFixture {
public:
    void TestBody() override
    {
        LoopbackHttpServer server;
        BoxValue::List layout;
        QStringList paths;
        QStringList urls;
        for (int j = 0; j < 4; ++j) {
            const QString path = QStringLiteral("/live/u/p/%1.ts").arg(j + 1);
            const auto url = TestMedia::serveLive(server, path, 90);
            ASSERT_TRUE(url.ok()) << url.errorMessage().toStdString();
            paths << path;
            urls << url.value();
            layout.emplace_back(BoxValue::Map{{QStringLiteral("id"), QStringLiteral("c%1").arg(j)},
                                              {QStringLiteral("name"), QStringLiteral("Chaîne %1").arg(j + 1)},
                                              {QStringLiteral("url"), url.value()},
                                              {QStringLiteral("type"), QStringLiteral("live")}});
        }
        (void)settings().write(SettingsKeys::multiviewSlots, layout);

        ScreenWindow shown;
        ASSERT_TRUE(shown.open(QStringLiteral("qrc:/qt/qml/Kelm/MultiView/MultiViewScreen.qml")));
        QQuickWindow &window = shown.window;
        std::unique_ptr<QQuickItem> &screen = shown.screen;

        auto *multi = screen->property("controller").value<MultiViewController *>();
        ASSERT_TRUE(multi);
        ASSERT_TRUE(waitFor([&] { return !multi->restoring(); }, 5s));
        QList<QPointer<StreamView>> views;
        ASSERT_TRUE(waitFor([&] {
            views.clear();
            for (int j = 0; j < 4; ++j)
                views << findNamed<StreamView>(screen.get(), QStringLiteral("slotSurface%1").arg(j));
            return std::all_of(views.cbegin(), views.cend(), [](const QPointer<StreamView> &v) { return bool(v); });
        }, 10s));
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(views.cbegin(), views.cend(), [](const QPointer<StreamView> &v) { return v->renderedFrames() > 10; });
        }, 40s)) << "four streams play at once";

        const QString folder = qEnvironmentVariable(ChildVariable);
        QDir().mkpath(folder);
        const auto shoot = [&](const QString &name) {
            const QImage shot = window.grabWindow();
            EXPECT_TRUE(shot.save(folder + QStringLiteral("/multiview-") + name + QStringLiteral(".png")));
            return shot;
        };
        const auto key = typeKey;

        // Figures for the record: frames and the longest gap between new frames of each slot over
        // five seconds, and the process's CPU time meanwhile (polled every 5 ms).
        {
            std::array<quint64, 4> first{}, last{};
            std::array<qint64, 4> lastChange{}, longestGap{};
            for (int j = 0; j < 4; ++j)
                first[j] = last[j] = views[j]->renderedFrames();
            QElapsedTimer wall;
            wall.start();
            const auto cpuMs = [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL
                       + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
            };
            const qint64 cpuStart = cpuMs();
            while (wall.elapsed() < 5000) {
                spinFor(5ms);
                for (int j = 0; j < 4; ++j) {
                    const quint64 now = views[j]->renderedFrames();
                    if (now != last[j]) {
                        longestGap[j] = std::max(longestGap[j], wall.elapsed() - lastChange[j]);
                        lastChange[j] = wall.elapsed();
                        last[j] = now;
                    }
                }
            }
            const double cpuPercent = 100.0 * double(cpuMs() - cpuStart) / double(wall.elapsed());
            for (int j = 0; j < 4; ++j) {
                std::printf("multiview slot %d: %.1f frames/s, longest gap %lld ms\n", j,
                            double(last[j] - first[j]) / (double(wall.elapsed()) / 1000.0), longestGap[j]);
                EXPECT_GT(last[j], first[j]) << "slot " << j << " goes on playing";
            }
            std::printf("multiview process CPU: %.0f%% of one core\n", cpuPercent);
        }

        // One heard: the first slot, at its volume; the others silent.
        EXPECT_EQ(multi->audioFocusSlot(), 0);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(views[j]->volume(), j == 0 ? 100 : 0) << "slot " << j;
        const QImage grid = shoot(QStringLiteral("grid"));
        // Each quarter of the body shows its picture.
        const int top = 56;
        for (int j = 0; j < 4; ++j) {
            const QRect quarter((j % 2) * 640 + 40, top + (j / 2) * 332 + 40, 560, 220);
            EXPECT_GT(colouredPixels(grid, quarter), 200) << "slot " << j;
        }

        // The keyboard: right moves the heard slot, Enter maximises it, back restores the grid.
        screen->forceActiveFocus();
        key("Right");
        ASSERT_TRUE(waitFor([&] { return multi->audioFocusSlot() == 1; }, 5s));
        EXPECT_EQ(views[1]->volume(), 100);
        EXPECT_EQ(views[0]->volume(), 0);
        QMap<QString, int> requests;
        for (const QString &path : paths)
            requests[path] = server.requestCount(path);
        key("Return");
        auto *tile1 = findNamed<QQuickItem>(screen.get(), QStringLiteral("slotTile1"));
        ASSERT_TRUE(tile1);
        ASSERT_TRUE(waitFor([&] { return multi->maximisedSlot() == 1 && tile1->width() == 1280; }, 5s)) << tile1->width();
        spinFor(500ms);
        const QImage maximised = shoot(QStringLiteral("maximised"));
        EXPECT_GT(colouredPixels(maximised, QRect(200, 100, 880, 500)), 1000) << "slot 1 fills the screen";

        key("Escape");
        ASSERT_TRUE(waitFor([&] { return multi->maximisedSlot() == -1 && tile1->width() == 640; }, 5s));
        for (int j = 0; j < 4; ++j) {
            ASSERT_TRUE(views[j]) << "slot " << j << " kept its surface";
            const quint64 frames = views[j]->renderedFrames();
            EXPECT_TRUE(waitFor([&] { return views[j]->renderedFrames() > frames + 5; }, 10s)) << "slot " << j;
        }
        for (const QString &path : paths)
            EXPECT_EQ(server.requestCount(path), requests[path]) << path.toStdString() << ": maximising opened nothing";
        shoot(QStringLiteral("restored"));
        EXPECT_EQ(multi->audioFocusSlot(), 1) << "the focus stays on the slot that was maximised";

        // Slot 3's pop-out button hands its channel to a further process (a stand-in here) and
        // leaves the marker in the tile; the slot's own player ends.
        QList<QStringList> launched;
        multi->setPopoutLauncher([&](const QStringList &arguments) {
            launched << arguments;
            return true;
        });
        auto *popOut = findNamed<QQuickItem>(screen.get(), QStringLiteral("popOut2"));
        ASSERT_TRUE(popOut && popOut->isVisible());
        QTest::mouseClick(&window, Qt::LeftButton, {}, popOut->mapToScene(QPointF(popOut->width() / 2, popOut->height() / 2)).toPoint());
        ASSERT_TRUE(waitFor([&] { return launched.size() == 1; }, 5s));
        EXPECT_EQ(launched[0], QStringList({"--popout", QStringLiteral(R"([{"name":"Chaîne 3","url":"%1"}])").arg(urls[2]), "0",
                                            "100.0", "null"}));
        EXPECT_TRUE(multi->tile(2).poppedOut());
        EXPECT_TRUE(waitFor([&] { return !views[2]; }, 5s)) << "the slot's surface is gone";
        auto *marker = findNamed<QQuickItem>(screen.get(), QStringLiteral("poppedOutMarker2"));
        ASSERT_TRUE(marker);
        EXPECT_TRUE(marker->isVisible());
        EXPECT_FALSE(findNamed<QQuickItem>(screen.get(), QStringLiteral("slotBar2"))->isVisible());
        for (int j : {0, 1, 3}) {
            const quint64 frames = views[j]->renderedFrames();
            EXPECT_TRUE(waitFor([&] { return views[j]->renderedFrames() > frames + 5; }, 10s)) << "slot " << j << " plays on";
        }
        shoot(QStringLiteral("popped-out"));

        // The same by the remote: slot 1 (the remote's tile, framed), Down into its bar, Right to
        // its pop-out button (marked), Enter.
        const auto marked = [&](const QString &name) {
            QQuickItem *item = findNamed<QQuickItem>(screen.get(), name);
            return item && item->isVisible() && item->property("marked").toBool();
        };
        ASSERT_EQ(multi->audioFocusSlot(), 1);
        EXPECT_TRUE(findNamed<QQuickItem>(screen.get(), QStringLiteral("keyboardFrame1"))->isVisible());
        key("Down");
        ASSERT_TRUE(waitFor([&] { return marked(QStringLiteral("barPrevious1")); }, 5s));
        EXPECT_FALSE(findNamed<QQuickItem>(screen.get(), QStringLiteral("keyboardFrame1"))->isVisible());
        for (int i = 0; i < 3; ++i)
            key("Right");
        ASSERT_TRUE(waitFor([&] { return marked(QStringLiteral("popOut1")); }, 5s));
        shoot(QStringLiteral("bar-keys"));
        key("Return");
        ASSERT_TRUE(waitFor([&] { return launched.size() == 2; }, 5s));
        EXPECT_EQ(launched[1].value(1), QStringLiteral(R"([{"name":"Chaîne 2","url":"%1"}])").arg(urls[1]));
        EXPECT_TRUE(multi->tile(1).poppedOut());
        EXPECT_EQ(multi->barButton(), -1);
        screen.reset();
    }
};

[[maybe_unused]] const bool childRegistered =
    registerWindowChild<MultiViewWindowChild>(ChildVariable, "MultiViewWindowChild", "FourStreams", __FILE__, __LINE__);

} // namespace

TEST(MultiViewWindow, FourStreamsPlayInTheGridWithOneHeardAndASlotMaximisesAndComesBack)
{
    QString output;
    ASSERT_TRUE(runWindowChild(ChildVariable, QStringLiteral("MultiViewWindowChild.*"), {1280, 720}, 240000, &output));
    EXPECT_FALSE(QImage(screenshotFolder() + QStringLiteral("/multiview-grid.png")).isNull());
    // The figures measured by the child, for the record.
    for (const QString &line : output.split(u'\n'))
        if (line.startsWith(QStringLiteral("multiview ")))
            std::printf("%s\n", qPrintable(line));
}
