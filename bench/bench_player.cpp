// A channel switch in the player screen on loopback: from the next-channel action to the new
// channel's first picture in the screen's surface, with the screen's overlays drawn over it,
// beside a switch made on a bare surface (the engine and the surface alone). Live MPEG-TS
// channels; the window is 1280 x 720 on an X server of its own when none is set.
// Prints RESULT lines after the Google Benchmark table.

#include "core/records/contentitem.h"
#include "playback/engine/engineoptions.h"
#include "playback/player/playercontroller.h"
#include "playback/surface/streamview.h"
#include "support/loopbackhttpserver.h"
#include "support/testmedia.h"
#include "support/xvfbdisplay.h"
#include "videobench.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Kelm_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_CorePlugin)

using namespace kelm;
using namespace kelm::test;
using namespace kelm::bench;
using namespace std::chrono_literals;

namespace {


bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Channels {
    LoopbackHttpServer server;
    ContentList items;

    Channels()
    {
        for (int i = 0; i < 2; ++i) {
            const auto url = TestMedia::serveLive(server, QStringLiteral("/live/u/p/%1.ts").arg(i), 600);
            if (url)
                items.push_back(makeContentItem(QString::number(i), QStringLiteral("Chaîne %1").arg(i),
                                                std::optional<QString>(QStringLiteral("TV")), url.value(), std::nullopt,
                                                std::nullopt, ExtraMap{{QStringLiteral("type"), BoxValue("live")}}));
        }
    }
};

Channels &channels()
{
    static Channels c;
    return c;
}

void BM_PlayerChannelSwitch(benchmark::State &state)
{
    if (channels().items.size() < 2) {
        state.SkipWithError("media missing");
        return;
    }
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(1280, 720);
    window.setColor(Qt::black);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kelm/Playback/PlayerScreen.qml")));
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("playlist"), QVariant::fromValue(channels().items)}, {QStringLiteral("startIndex"), 0}})));
    if (!screen) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    screen->setParentItem(window.contentItem());
    screen->setSize(QSizeF(1280, 720));
    window.show();
    spinUntil([&] { return window.isExposed(); }, 10s);
    auto *player = screen->property("controller").value<PlayerController *>();
    auto *view = screen->findChild<StreamView *>(QStringLiteral("playerSurface"));
    bool shown = false;
    QObject::connect(view, &StreamView::firstFrameShown, [&] { shown = true; });
    if (!spinUntil([&] { return shown; }, 30s)) {
        state.SkipWithError("the first channel never showed");
        return;
    }
    for (auto _ : state) {
        shown = false;
        QElapsedTimer clock;
        clock.start();
        if (player->session().hasNext())
            player->playNextItem();
        else
            player->playPreviousItem();
        if (!spinUntil([&] { return shown; }, 20s)) {
            state.SkipWithError("no picture after the switch");
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        results["player_channel_switch_ms"].push_back(ms);
        spinUntil([] { return false; }, 300ms);
    }
}

void BM_SurfaceChannelSwitch(benchmark::State &state)
{
    if (channels().items.size() < 2) {
        state.SkipWithError("media missing");
        return;
    }
    QQuickWindow window;
    window.resize(1280, 720);
    window.setColor(Qt::black);
    StreamView view(window.contentItem());
    view.setSize(QSizeF(1280, 720));
    window.show();
    spinUntil([&] { return window.isExposed(); }, 10s);
    bool shown = false;
    QObject::connect(&view, &StreamView::firstFrameShown, [&] { shown = true; });
    view.setUrl(channels().items[0]->url);
    view.initStreamView();
    if (!spinUntil([&] { return shown; }, 30s)) {
        state.SkipWithError("the first channel never showed");
        return;
    }
    int next = 1;
    for (auto _ : state) {
        shown = false;
        QElapsedTimer clock;
        clock.start();
        view.setUrl(channels().items[std::size_t(next)]->url + QStringLiteral("?reload=%1").arg(clock.msecsSinceReference()));
        if (!spinUntil([&] { return shown; }, 20s)) {
            state.SkipWithError("no picture after the switch");
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        results["surface_channel_switch_ms"].push_back(ms);
        next = 1 - next;
        spinUntil([] { return false; }, 300ms);
    }
}

} // namespace

BENCHMARK(BM_SurfaceChannelSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_PlayerChannelSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char **argv)
{
    if (const int code = kelm::bench::runVideoBenchmarks(argc, argv))
        return code;
    for (const auto &[name, values] : results)
        std::printf("RESULT %s %.1f ms\n", name.c_str(), median(values));
    return 0;
}
