// From Enter on an account whose 100k-item catalogue is cached to the home screen drawn with
// its body, in the real application window (run it under a display: Xvfb at 1920x1080).
// Each run is a fresh process on a fresh data folder; it prints
//   RESULT home_open_100k.first <ms> ms
// and, for the look, the frame gaps and event-loop blocks seen meanwhile (the longest ones).
// `--prepare HOME` only writes the same account and cache into the data folder that the
// program finds under that home folder (to run and look at the program itself on them).

#include "features/home/homecontroller.h"
#include "composition/startup/appstartup.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/profiles/profilesnotifier.h"
#include "core/records/contentitem.h"
#include "core/startup/startup.h"

#include "support/namedobjects.h"
#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <cstdio>

using namespace kelm;
using namespace std::chrono_literals;

namespace {

constexpr int kItems = 100'000;

// A provider-like mix: live channels in many groups, then films and series.
std::vector<BoxValue> catalogue()
{
    std::vector<BoxValue> values;
    values.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        ExtraMap extra;
        const int kind = i % 20;
        const char *type = kind < 12 ? "live" : kind < 17 ? "movie" : "series";
        extra.insert(QStringLiteral("type"), QString::fromLatin1(type));
        const QString group = QStringLiteral("FR | %1 %2").arg(QString::fromLatin1(type)).arg(i % 300);
        values.emplace_back(BoxValue::RecordPtr(makeContentItem(
            QStringLiteral("p_%1").arg(i), QStringLiteral("Élément %1 HD").arg(i), group,
            QStringLiteral("http://tv.example/%1/%2.ts").arg(QString::fromLatin1(type)).arg(i),
            QStringLiteral("http://img.example/%1.jpg").arg(i), std::nullopt, std::move(extra))));
    }
    return values;
}

QObject *find(QObject *from, const QString &name) { return test::findNamedObject(from, name); }

} // namespace

// One account and its cached catalogue, as an earlier run leaves them.
bool addCachedAccount(NormalStartup &startup)
{
    Result<ProfilePtr> profile = test::runTask(startup.container().get(profilesProvider).addProfile(
        QStringLiteral("Fournisseur"), {}, {}, {}, QStringLiteral("http://tv.example/list.m3u"), {}));
    if (!profile)
        return false;
    Result<Box *> cache = startup.store().open(QStringLiteral("storage_profile_") + (*profile)->id);
    if (!cache)
        return false;
    if (!(*cache)->addAll(catalogue()).second.result().ok())
        return false;
    // An earlier run leaves the cache on disk, not open: the open reads and decodes it.
    return (*cache)->close().ok();
}

int prepare(int argc, char **argv, const QByteArray &home)
{
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kelm"));
    QCoreApplication::setApplicationName(QStringLiteral("kelm_pro"));
    NormalStartup startup(appStartupHooks());
    startup.openData();
    return addCachedAccount(startup) ? 0 : 2;
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--prepare") == 0)
        return prepare(argc, argv, QByteArray(argv[2]));
    test::TempDataFolder data;
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kelm-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("kelm_pro"));
    std::setlocale(LC_NUMERIC, "C");

    NormalStartup startup(appStartupHooks());
    startup.openData();
    QQuickWindow *window = startup.startUi();
    window->resize(1920, 1080);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;

    if (!addCachedAccount(startup))
        return 2;

    const bool accounts = test::waitFor([&] {
        QObject *screen = find(window->contentItem(), QStringLiteral("chooseAccountScreen"));
        auto *stack = find(window->contentItem(), QStringLiteral("rootStack"));
        return screen && stack && stack->property("busy").toBool() == false;
    }, 20s);
    if (!accounts)
        return 4;
    QTest::qWait(300);

    // Frame gaps while the activation runs.
    QElapsedTimer frames;
    qint64 lastFrame = -1;
    qint64 longestGap = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        const qint64 now = frames.elapsed();
        if (lastFrame >= 0)
            longestGap = std::max(longestGap, now - lastFrame);
        lastFrame = now;
    });

    // Event-loop blocks meanwhile: a frame gap may also be a frame nobody asked for, a block
    // between two ticks of a 5 ms timer is the UI thread busy.
    QElapsedTimer ticks;
    qint64 lastTick = 0;
    qint64 longestBlock = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, &app, [&] {
        const qint64 now = ticks.elapsed();
        longestBlock = std::max(longestBlock, now - lastTick);
        lastTick = now;
    });

    QElapsedTimer clock;
    bool drawn = false;
    qint64 drawnAt = 0;
    QTest::keyClick(window, Qt::Key_Return);
    clock.start();
    frames.start();
    ticks.start();
    probe.start();
    // Drawn: the home screen's body is no longer the spinner, and a frame went out after it.
    bool bodyReady = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        if (bodyReady && !drawn) {
            drawn = true;
            drawnAt = clock.elapsed();
        }
    });
    const bool ok = test::waitFor([&] {
        if (!bodyReady) {
            QObject *home = find(window->contentItem(), QStringLiteral("homeController"));
            auto *controller = qobject_cast<HomeController *>(home);
            bodyReady = controller && controller->body() != HomeController::Loading
                        && find(window->contentItem(), QStringLiteral("homeRows"));
            if (bodyReady)
                window->update();
        }
        return drawn;
    }, 60s);
    if (!ok)
        return 5;
    std::printf("RESULT home_open_100k.first %lld ms\n", static_cast<long long>(drawnAt));
    std::printf("RESULT home_open_100k.longest_frame_gap %lld ms\n", static_cast<long long>(longestGap));
    std::printf("RESULT home_open_100k.longest_ui_block %lld ms\n", static_cast<long long>(longestBlock));
    return 0;
}
