// A channel switch as the user meets it, timed by what is really on screen: from the user's
// action to the first window frame whose pixels in the surface's area are the new channel's
// colour. Live MPEG-TS channels of solid colours, made by ffmpeg and served on loopback at their
// real-time rate. Three cases in one run:
// - bare: libmpv alone, with the engine's options (EngineOptions) and the same per-file
//   options, drawing through the render API into a framebuffer item of the same kind, from
//   loadfile to the new colour on screen;
// - player: the player screen (PlayerScreen.qml with its overlays), its next-channel action;
// - multi-view slot: the multi-view screen's top-left slot, its zap action.
// Every case also records where the time goes (KELM_BENCH_TRACE=1 prints each switch): the
// address handed over, the request at the server, the first frame drawn into the surface.
// Prints RESULT lines (median, min, max) after the Google Benchmark table; the window is
// 1280 x 720 on an X server of its own when none is set.

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/profiles/activeprofile.h"
#include "core/records/profile.h"
#include "core/records/contentitem.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "features/multiview/multiviewcontroller.h"
#include "features/player/playercontroller.h"
#include "playback/engine/engineoptions.h"
#include "playback/engine/streamrequest.h"
#include "playback/session/playbacksession.h"
#include "playback/surface/streamview.h"
#include "support/framesampler.h"
#include "support/loopbackhttpserver.h"
#include "support/namedobjects.h"
#include "support/screenwindow.h"
#include "support/tempdatafolder.h"
#include "support/testmedia.h"
#include "videobench.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickFramebufferObject>
#include <QQuickItem>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace kelm;
using namespace kelm::test;
using namespace kelm::bench;
using namespace std::chrono_literals;

namespace {

constexpr int ChannelCount = 2;
// Limited-range colours that decode far apart: red and blue.
const std::array<const char *, ChannelCount> ChannelColours = {"0xFF0000", "0x0000FF"};
const std::array<QRgb, ChannelCount> ChannelPixels = {qRgb(255, 0, 0), qRgb(0, 0, 255)};

// The frame sampler's clock, in ms: every time stamp of a switch is on it.
double nowMs()
{
    return double(FrameSampler::nowNs()) / 1e6;
}

bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// The channel whose colour `pixel` is, or -1 (black, an overlay...).
int channelOfPixel(QRgb pixel)
{
    for (int i = 0; i < ChannelCount; ++i)
        if (similarColour(pixel, ChannelPixels[std::size_t(i)]))
            return i;
    return -1;
}

// When the window first presented `channel`'s colour in a frame made after `mark`; -1 until then.
struct ScreenWatch {
    FrameSampler sampler;
    int mark = 0;
    int wanted = -1;
    double shownAtMs = -1;
    // Frames made after the action that still showed another channel's picture.
    int oldPictureFrames = 0;
    // The channel each frame after the action showed ("-": none), for the trace.
    QString sequence;

    ScreenWatch(QQuickWindow &window, QPoint where) : sampler(window, where) {}
    void await(int channel)
    {
        sampler.take();
        mark = sampler.mark();
        wanted = channel;
        shownAtMs = -1;
        oldPictureFrames = 0;
        sequence.clear();
    }
    bool shown()
    {
        for (const FrameSampler::Sample &s : sampler.take()) {
            if (shownAtMs >= 0 || s.mark < mark)
                continue;
            const int seen = channelOfPixel(s.colour);
            sequence += seen < 0 ? QStringLiteral("-") : QString::number(seen);
            if (seen == wanted)
                shownAtMs = double(s.swappedNs) / 1e6;
            else if (seen >= 0)
                ++oldPictureFrames;
        }
        return shownAtMs >= 0;
    }
};

struct Channels {
    LoopbackHttpServer server;
    QStringList paths;
    QStringList urls;
    ContentList items;

    Channels()
    {
        for (int i = 0; i < ChannelCount; ++i) {
            ClipSpec spec;
            // A broadcast rate: a still picture alone would arrive as a trickle, and its start
            // would time the trickle, not the switch.
            spec.seconds = 180;
            spec.tsMuxRateKbps = 2000;
            spec.pattern = QStringLiteral("solid");
            spec.colour = QString::fromLatin1(ChannelColours[std::size_t(i)]);
            spec.width = 640;
            spec.height = 360;
            const QString path = QStringLiteral("/live/u/p/%1.ts").arg(i);
            const auto url = TestMedia::serveLive(server, path, spec);
            if (!url) {
                std::fprintf(stderr, "%s\n", qPrintable(url.errorMessage()));
                continue;
            }
            paths << path;
            urls << url.value();
            items.push_back(makeContentItem(QStringLiteral("c%1").arg(i), QStringLiteral("Chaîne %1").arg(i),
                                            std::optional<QString>(QStringLiteral("TV")), url.value(), std::nullopt,
                                            std::nullopt, ExtraMap{{QStringLiteral("type"), BoxValue("live")}}));
        }
    }
    bool ready() const { return int(items.size()) == ChannelCount; }
};

Channels &channels()
{
    static Channels c;
    return c;
}

// Where the time of one switch went, in ms after the action.
struct SwitchTrace {
    double action = 0;
    double addressSet = -1;   // the URL reached the surface (or loadfile, for the bare case)
    double requestAt = -1;    // the server saw the new channel's request (polled)
    double firstFrameDrawn = -1; // the surface's first-frame signal
    double onScreen = -1;     // the new colour was presented
};

void recordTrace(const std::string &prefix, const SwitchTrace &t)
{
    const auto since = [&](double at) { return at < 0 ? -1.0 : at - t.action; };
    results[prefix + "_switch_to_picture_ms"].push_back(since(t.onScreen));
    if (t.requestAt >= 0)
        results[prefix + "_switch_to_request_ms"].push_back(since(t.requestAt));
    if (t.firstFrameDrawn >= 0)
        results[prefix + "_switch_to_first_frame_signal_ms"].push_back(since(t.firstFrameDrawn));
    if (qEnvironmentVariableIsSet("KELM_BENCH_TRACE"))
        std::printf("TRACE %s: url %.1f, request %.1f, first-frame signal %.1f, on screen %.1f ms\n", prefix.c_str(),
                    since(t.addressSet), since(t.requestAt), since(t.firstFrameDrawn), since(t.onScreen));
}

// Runs switches until the state ends: `act(channel)` asks for `channel`; the trace is filled
// by the case's own hooks and by the screen and server watches here.
void runSwitches(benchmark::State &state, ScreenWatch &watch, SwitchTrace &trace, const std::string &prefix,
                 const std::function<void(int)> &act, int firstChannel)
{
    int current = firstChannel;
    for (auto _ : state) {
        const int next = (current + 1) % ChannelCount;
        const int requestsBefore = channels().server.requestCount(channels().paths[next]);
        trace = SwitchTrace{};
        watch.await(next);
        trace.action = nowMs();
        act(next);
        const bool shown = spinUntil([&] {
            if (trace.requestAt < 0 && channels().server.requestCount(channels().paths[next]) > requestsBefore)
                trace.requestAt = nowMs();
            return watch.shown();
        }, 20s);
        if (!shown) {
            state.SkipWithError("the new channel's picture never showed");
            break;
        }
        trace.onScreen = watch.shownAtMs;
        state.SetIterationTime((trace.onScreen - trace.action) / 1000);
        recordTrace(prefix, trace);
        if (qEnvironmentVariableIsSet("KELM_BENCH_TRACE"))
            std::printf("FRAMES %s\n", qPrintable(watch.sequence));
        results[prefix + "_old_picture_frames_after_action"].push_back(watch.oldPictureFrames);
        current = next;
        // Watch the channel a little, as a viewer does before zapping on.
        spinUntil([] { return false; }, 400ms);
    }
}

// ---- bare: libmpv and the render API alone ---------------------------------------------------

// One mpv core with the engine's options, with nothing of the application around it. It
// outlives its surface: the render context goes first, on the render thread.
class BareCore : public QObject {
public:
    explicit BareCore(bool live)
    {
        m_mpv = mpv_create();
        EngineSettings options = baseEngineOptions(currentEnginePlatform(), {}, QDir::tempPath());
        options += streamCreationOptions(demuxerBufferBytes(!live, QStringLiteral("normal")));
        options += extraEngineOptions();
        for (const EngineSetting &o : options)
            mpv_set_option_string(m_mpv, o.name.toUtf8().constData(), o.value.toUtf8().constData());
        mpv_initialize(m_mpv);
        mpv_set_wakeup_callback(m_mpv, &BareCore::wakeUp, this);
    }
    ~BareCore() override
    {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }

    // Once the render context exists: the surface's properties, as the application sets them.
    void start(bool live)
    {
        EngineSettings properties = streamProperties({}, !live, std::nullopt, currentEnginePlatform());
        properties += videoOutputAttachProperties();
        properties.append({QStringLiteral("pause"), QStringLiteral("no")});
        // Properties to try on the bare core alone, e.g. KELM_BENCH_BARE_PROPERTIES="hwdec=no".
        for (const QString &pair : qEnvironmentVariable("KELM_BENCH_BARE_PROPERTIES").split(u' ', Qt::SkipEmptyParts))
            properties.append({pair.section(u'=', 0, 0), pair.section(u'=', 1)});
        for (const EngineSetting &p : properties)
            mpv_set_property_string(m_mpv, p.name.toUtf8().constData(), p.value.toUtf8().constData());
    }

    // loadfile with the per-file options the surface gives a live channel.
    void loadFile(const QString &url, bool live)
    {
        const EngineSettings fileOptions = {
            {QStringLiteral("user-agent"), engineUserAgent()},
            {QStringLiteral("demuxer-lavf-o"), demuxerLavfOptions(false)},
            {QStringLiteral("demuxer-lavf-probe-info"), streamInfoProbe(live, false, false)},
        };
        std::vector<QByteArray> texts;
        texts.reserve(std::size_t(fileOptions.size()) * 2 + 3);
        const auto keep = [&](const QString &s) {
            texts.push_back(s.toUtf8());
            return texts.back().data();
        };
        std::vector<char *> keys;
        std::vector<mpv_node> values(std::size_t(fileOptions.size()));
        for (qsizetype i = 0; i < fileOptions.size(); ++i) {
            keys.push_back(keep(fileOptions[i].name));
            values[std::size_t(i)].format = MPV_FORMAT_STRING;
            values[std::size_t(i)].u.string = keep(fileOptions[i].value);
        }
        mpv_node_list optionMap{int(values.size()), values.data(), keys.data()};
        std::array<mpv_node, 4> args{};
        args[0].format = MPV_FORMAT_STRING;
        args[0].u.string = keep(QStringLiteral("loadfile"));
        args[1].format = MPV_FORMAT_STRING;
        args[1].u.string = keep(url);
        args[2].format = MPV_FORMAT_STRING;
        args[2].u.string = keep(QStringLiteral("replace"));
        args[3].format = MPV_FORMAT_NODE_MAP;
        args[3].u.list = &optionMap;
        mpv_node_list argList{4, args.data(), nullptr};
        mpv_node command{};
        command.format = MPV_FORMAT_NODE_ARRAY;
        command.u.list = &argList;
        mpv_command_node_async(m_mpv, 0, &command);
    }

    mpv_handle *handle() const { return m_mpv; }
    void setSurface(QQuickItem *surface) { m_surface = surface; }
    // From the render thread: a new frame for the surface, if it is still there.
    void requestUpdate()
    {
        QMetaObject::invokeMethod(this, [this] {
            if (m_surface)
                m_surface->update();
        }, Qt::QueuedConnection);
    }

private:
    static void wakeUp(void *self)
    {
        QMetaObject::invokeMethod(static_cast<BareCore *>(self), [self] { static_cast<BareCore *>(self)->drain(); },
                                  Qt::QueuedConnection);
    }
    void drain()
    {
        while (mpv_wait_event(m_mpv, 0)->event_id != MPV_EVENT_NONE) {
        }
    }

    mpv_handle *m_mpv = nullptr;
    QPointer<QQuickItem> m_surface;
};

// A framebuffer item that draws the bare core.
class BareSurface : public QQuickFramebufferObject {
public:
    BareSurface(QQuickItem *parent, BareCore &core) : QQuickFramebufferObject(parent), m_core(core) {}
    mpv_handle *handle() const { return m_core.handle(); }
    BareCore &core() const { return m_core; }
    std::atomic<bool> contextReady{false};

protected:
    Renderer *createRenderer() const override;

private:
    BareCore &m_core;
};

class BareRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit BareRenderer(BareSurface *surface) : m_surface(surface) {}
    ~BareRenderer() override
    {
        if (m_context)
            mpv_render_context_free(m_context);
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void render() override
    {
        if (!m_context) {
            mpv_opengl_init_params gl{[](void *, const char *name) -> void * {
                                          QOpenGLContext *c = QOpenGLContext::currentContext();
                                          return c ? reinterpret_cast<void *>(c->getProcAddress(name)) : nullptr;
                                      },
                                      nullptr};
            int advanced = 0;
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            if (mpv_render_context_create(&m_context, m_surface->handle(), params) < 0)
                return;
            // Through the core, which outlives the item: the item may go before this context.
            mpv_render_context_set_update_callback(m_context, [](void *core) {
                static_cast<BareCore *>(core)->requestUpdate();
            }, &m_surface->core());
            m_surface->contextReady = true;
        }
        QOpenGLFramebufferObject *fbo = framebufferObject();
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        int block = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
    }

    void freeContext()
    {
        if (m_context) {
            mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
            mpv_render_context_free(std::exchange(m_context, nullptr));
        }
    }

private:
    BareSurface *m_surface;
    mpv_render_context *m_context = nullptr;
};

QQuickFramebufferObject::Renderer *BareSurface::createRenderer() const
{
    return new BareRenderer(const_cast<BareSurface *>(this));
}

QPoint sampleOf(const QQuickItem &surface)
{
    // Left of the middle: clear of the buffering spinner, the top bar and the control row.
    return surface.mapToScene(QPointF(surface.width() * 0.3, surface.height() * 0.5)).toPoint();
}

// Switches shown by an application surface, from channel 0 on: the surface's own signals time
// the address and its first frame.
void switchOnView(benchmark::State &state, QQuickWindow &window, StreamView &view, const std::string &prefix,
                  const std::function<void(int)> &act)
{
    ScreenWatch watch(window, sampleOf(view));
    SwitchTrace trace;
    // The hooks write into this frame's trace: they end with it, the surface lives on.
    QObject hooks;
    QObject::connect(&view, &StreamView::firstFrameShown, &hooks, [&] {
        if (trace.firstFrameDrawn < 0)
            trace.firstFrameDrawn = nowMs();
    });
    QObject::connect(&view, &StreamView::urlChanged, &hooks, [&] { trace.addressSet = nowMs(); });
    watch.await(0);
    if (!spinUntil([&] { return watch.shown(); }, 30s)) {
        state.SkipWithError("the first channel never showed");
        return;
    }
    runSwitches(state, watch, trace, prefix, act, 0);
}

void BM_BareSwitch(benchmark::State &state)
{
    if (!channels().ready()) {
        state.SkipWithError("media missing");
        return;
    }
    BareCore core(true);
    QQuickWindow window;
    window.resize(1280, 720);
    window.setColor(Qt::black);
    auto *surface = new BareSurface(window.contentItem(), core);
    core.setSurface(surface);
    surface->setSize(QSizeF(1280, 720));
    window.show();
    spinUntil([&] { return window.isExposed() && surface->contextReady.load(); }, 10s);
    core.start(true);
    ScreenWatch watch(window, sampleOf(*surface));
    SwitchTrace trace;
    watch.await(0);
    core.loadFile(channels().urls[0], true);
    if (!spinUntil([&] { return watch.shown(); }, 30s)) {
        state.SkipWithError("the first channel never showed");
    } else {
        runSwitches(state, watch, trace, "bare", [&](int next) {
            core.loadFile(withReloadParameter(channels().urls[next], QDateTime::currentMSecsSinceEpoch()), true);
            trace.addressSet = nowMs();
        }, 0);
    }
    // The render context goes with the item's node on the render thread, before the core.
    delete surface;
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    window.update();
    spinUntil([&] { return swapped; }, 5s);
}

// ---- the player screen -----------------------------------------------------------------------

void BM_PlayerSwitch(benchmark::State &state)
{
    if (!channels().ready()) {
        state.SkipWithError("media missing");
        return;
    }
    ScreenWindow shown;
    if (!shown.open(QStringLiteral("qrc:/qt/qml/Kelm/Player/PlayerScreen.qml"),
                    {{QStringLiteral("playlist"), QVariant::fromValue(channels().items)}, {QStringLiteral("startIndex"), 0}})) {
        state.SkipWithError("the player screen did not open");
        return;
    }
    auto *player = shown.screen->property("controller").value<PlayerController *>();
    auto *view = shown.screen->findChild<StreamView *>(QStringLiteral("playerSurface"));
    switchOnView(state, shown.window, *view, "player", [&](int) {
        if (player->session().hasNext())
            player->playNextItem();
        else
            player->playPreviousItem();
    });
}

// ---- a multi-view slot -----------------------------------------------------------------------


void BM_MultiViewSlotZap(benchmark::State &state)
{
    if (!channels().ready()) {
        state.SkipWithError("media missing");
        return;
    }
    // The slots come from the stored layout, and a zap steps through the active account's group.
    TempDataFolder data;
    BoxStore store;
    store.initialise(data.dataFolder());
    if (!registerRecordAdapters(store).ok() || !store.open(BoxNames::settings).ok() || !store.open(BoxNames::resume).ok()
        || !store.open(BoxNames::profiles).ok()) {
        state.SkipWithError("no data folder");
        return;
    }
    StateContainer container;
    container.setBoxStore(&store);
    container.get(activeProfileProvider).setActive(std::make_shared<Profile>(QStringLiteral("active"), QStringLiteral("Compte")));
    const ContentItemPtr &first = channels().items[0];
    (void)Settings::of(container).write(SettingsKeys::multiviewSlots,
                                        BoxValue::List{BoxValue::Map{{QStringLiteral("id"), first->id},
                                                                     {QStringLiteral("name"), first->name},
                                                                     {QStringLiteral("url"), first->url},
                                                                     {QStringLiteral("group"), QStringLiteral("TV")},
                                                                     {QStringLiteral("type"), QStringLiteral("live")}},
                                                       BoxValue(), BoxValue(), BoxValue()});
    {
        ScreenWindow shown;
        if (!shown.open(QStringLiteral("qrc:/qt/qml/Kelm/MultiView/MultiViewScreen.qml"))) {
            state.SkipWithError("the multi-view screen did not open");
            return;
        }
        auto *multi = shown.screen->property("controller").value<MultiViewController *>();
        multi->setContentLoader([](ProfilePtr) -> QCoro::Task<Result<ContentList>> { co_return channels().items; });
        StreamView *view = nullptr;
        spinUntil([&] { return (view = qobject_cast<StreamView *>(findNamedItem(shown.screen.get(), QStringLiteral("slotSurface0")))); }, 10s);
        // Laid out and playing, so that the sampled point lies inside the picture.
        if (!view || !spinUntil([&] { return view->width() > 100 && view->renderedFrames() > 5; }, 30s)) {
            state.SkipWithError("no slot surface");
            return;
        }
        switchOnView(state, shown.window, *view, "multiview_slot", [&](int) { multi->zapSlot(0, 1); });
    }
}

} // namespace

BENCHMARK(BM_BareSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_PlayerSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_MultiViewSlotZap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char **argv)
{
    if (const int code = kelm::bench::runVideoBenchmarks(argc, argv))
        return code;
    for (const auto &[name, values] : results) {
        if (values.empty())
            continue;
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        const char *unit = name.ends_with("_ms") ? "ms" : "frames";
        std::printf("RESULT %s %.1f %s (min %.1f, max %.1f)\n", name.c_str(), median(values), unit, *low, *high);
    }
    const auto ratio = [](const char *a, const char *b) {
        const auto &x = results[a];
        const auto &y = results[b];
        if (!x.empty() && !y.empty() && median(y) > 0)
            std::printf("RESULT %s_over_%s %.2f x\n", a, b, median(x) / median(y));
    };
    ratio("player_switch_to_picture_ms", "bare_switch_to_picture_ms");
    ratio("multiview_slot_switch_to_picture_ms", "player_switch_to_picture_ms");
    return 0;
}
