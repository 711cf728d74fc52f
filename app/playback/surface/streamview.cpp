#include "playback/surface/streamview.h"

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settings.h"
#include "playback/appstate.h"
#include "playback/engine/engineoptions.h"
#include "playback/engine/engineplayer.h"
#include "playback/engine/streamrequest.h"
#include "playback/logging.h"
#include "playback/surface/mediatime.h"
#include "playback/surface/streamrenderer.h"

#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <QCoroFuture>
#include <QCoroSignal>

#include <mpv/client.h>

#include <cmath>

namespace kelm {

namespace {

using namespace std::chrono_literals;

// How long set-up waits for the render thread to attach the video output before it opens
// the stream without it (the video then joins when the output attaches).
constexpr auto VideoOutputGrace = 1500ms;
// Reopening a live stream that stalled or ended: this many tries, never two requests
// within a second.
constexpr int ReconnectTries = 3;
constexpr qint64 ReconnectSpacingMs = 1000;
// An end of file counts as normal when playback got this close to a known duration.
constexpr double EndTolerance = 5.0;

// Engine modules whose error messages are stream errors.
bool isStreamErrorMessage(const QString &prefix, const QString &text)
{
    static const QStringList modules = {QStringLiteral("file"), QStringLiteral("vd"), QStringLiteral("ad"),
                                        QStringLiteral("cplayer"), QStringLiteral("stream")};
    // A machine without a usable sound device still shows the picture: not a stream failure.
    if (text.startsWith(QLatin1String("Could not open/initialize audio device")))
        return false;
    if (modules.contains(prefix))
        return true;
    return prefix == QLatin1String("ffmpeg") && text.startsWith(QLatin1String("tcp:"));
}

// Completes with true when `signal` comes first, false after `timeout` or when `sender` goes.
template <typename Signal>
QFuture<bool> signalOrTimeout(QObject *sender, Signal signal, std::chrono::milliseconds timeout)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    auto finish = [promise](bool value) {
        if (promise->future().isFinished())
            return;
        promise->addResult(value);
        promise->finish();
    };
    auto *timer = new QTimer(sender);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [finish, timer] {
        finish(false);
        timer->deleteLater();
    });
    QObject::connect(static_cast<typename QtPrivate::FunctionPointer<Signal>::Object *>(sender), signal, timer,
                     [finish, timer] {
                         finish(true);
                         timer->deleteLater();
                     });
    QObject::connect(sender, &QObject::destroyed, [finish] { finish(false); });
    timer->start(timeout);
    return future;
}

} // namespace

StreamView::StreamView(QQuickItem *parent)
    : QQuickFramebufferObject(parent), m_frames(std::make_shared<FrameSignal>())
{
    m_frames->view = this;
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        if (!m_disposed && !m_started)
            Q_EMIT timeout();
    });
    m_stallCheck.setInterval(500);
    connect(&m_stallCheck, &QTimer::timeout, this, &StreamView::checkStall);
    m_attemptDeadline.setSingleShot(true);
    connect(&m_attemptDeadline, &QTimer::timeout, this, [this] { startReconnect("délai dépassé"); });
    m_reconnectDelay.setSingleShot(true);
    connect(&m_reconnectDelay, &QTimer::timeout, this, [this] {
        if (m_disposed)
            return;
        m_holdPicture = true;
        openCurrent(m_reconnectFrom);
        m_attemptDeadline.start(std::chrono::seconds(timeoutSeconds()));
    });
}

StreamView::~StreamView()
{
    m_destroying = true;
    disposeStreamView();
    QMutexLocker lock(&m_frames->mutex);
    m_frames->view = nullptr;
}

QQuickFramebufferObject::Renderer *StreamView::createRenderer() const
{
    return new StreamRenderer(m_frames);
}

void StreamView::componentComplete()
{
    QQuickFramebufferObject::componentComplete();
    if (QQmlEngine *engine = qmlEngine(this)) {
        // The subtitles are drawn by the view, not by the engine.
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Kelm/Playback/StreamSubtitle.qml")));
        if (auto *overlay = qobject_cast<QQuickItem *>(component.beginCreate(qmlContext(this)))) {
            overlay->setParent(this);
            overlay->setParentItem(this);
            component.completeCreate();
        } else {
            qCWarning(lcPlayback).noquote() << "🎬 Sous-titres:" << component.errorString();
        }
    }
    initStreamView();
}

void StreamView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickFramebufferObject::itemChange(change, value);
    // A surface placed in a window after set-up gets its video output now.
    if (change == ItemSceneChange && value.window && m_player)
        update();
}

// ---- inputs --------------------------------------------------------------------------------

void StreamView::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    // Before set-up has finished, the end of set-up opens whatever url is current then.
    if (m_setupDone && !m_disposed)
        openStream();
}

int StreamView::timeoutSeconds() const
{
    return m_timeoutSeconds.value_or(10);
}

void StreamView::setTimeoutSeconds(int seconds)
{
    if (m_timeoutSeconds == seconds)
        return;
    m_timeoutSeconds = seconds;
    Q_EMIT timeoutSecondsChanged();
}

void StreamView::setVolume(double volume)
{
    if (volume == m_volume)
        return;
    m_volume = volume;
    Q_EMIT volumeChanged();
    if (m_setupDone)
        setStreamViewVolume(volume);
}

void StreamView::setAudioDevice(const QString &device)
{
    if (device == m_audioDevice)
        return;
    m_audioDevice = device;
    Q_EMIT audioDeviceChanged();
    if (m_setupDone)
        applyAudioDevice();
}

void StreamView::setDetached(bool detached)
{
    if (detached == m_detached)
        return;
    m_detached = detached;
    Q_EMIT detachedChanged();
}

void StreamView::setFit(VideoFit::Fit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    Q_EMIT fitChanged();
    if (m_setupDone)
        applyFit();
}

void StreamView::setHttpUserAgent(const QString &userAgent)
{
    if (userAgent == m_httpUserAgent)
        return;
    m_httpUserAgent = userAgent;
    Q_EMIT httpUserAgentChanged();
}

void StreamView::setHttpReferrer(const QString &referrer)
{
    if (referrer == m_httpReferrer)
        return;
    m_httpReferrer = referrer;
    Q_EMIT httpReferrerChanged();
}

// ---- start and set-up ----------------------------------------------------------------------

void StreamView::initStreamView()
{
    if (m_initialised || m_disposed)
        return;
    m_initialised = true;
    if (!m_timeoutSeconds) {
        const std::optional<Settings> settings = m_detached ? std::nullopt : openAppSettings();
        m_timeoutSeconds = readStreamTimeoutSeconds(settings ? &*settings : nullptr);
    }
    startStreamTimeout();
    setupStreamEngine();
}

void StreamView::startStreamTimeout()
{
    m_startTimer.stop();
    m_started = false;
    m_startTimer.start(std::chrono::seconds(std::max(0, timeoutSeconds())));
}

bool StreamView::waitsForVideoOutput() const
{
    // A surface made by QML is there to be seen, even if its window comes a little later;
    // one made in C++ only when it already sits in a window.
    return qmlEngine(this) || (window() && width() > 0 && height() > 0);
}

QCoro::Task<> StreamView::setupStreamEngine()
{
    QPointer<StreamView> self(this);
    const std::optional<Settings> stored = m_detached ? std::nullopt : openAppSettings();
    const StreamEngineSettings settings = readStreamEngineSettings(stored ? &*stored : nullptr);
    m_seekable = isSeekableStream(m_url);
    const qint64 buffer = demuxerBufferBytes(m_seekable, settings.bufferMode);

    m_player = new EnginePlayer(streamCreationOptions(buffer), "warn", this);
    connectEngine();

    if (waitsForVideoOutput()) {
        // The render thread creates the video output once the engine is ready.
        bool engineStarted = false;
        {
            QCoro::Task<bool> started = m_player->whenStarted();
            engineStarted = co_await std::move(started);
        }
        if (!self || m_disposed || !engineStarted)
            co_return;
        if (!m_videoAttached) {
            update();
            QFuture<bool> attached = signalOrTimeout(this, &StreamView::videoOutputAttached, VideoOutputGrace);
            co_await attached;
            if (!self || m_disposed)
                co_return;
        }
    }

    const std::optional<QString> device =
        m_audioDevice.isEmpty() ? std::nullopt : std::optional<QString>(m_audioDevice);
    m_player->setProperties(streamProperties(settings, m_seekable, device, currentEnginePlatform()));
    for (const char *name : {"time-pos", "duration", "core-idle", "paused-for-cache", "track-list", "eof-reached",
                             "sub-text"})
        m_player->observe(QString::fromLatin1(name));
    m_player->setProperty(QStringLiteral("volume"), QString::number(m_volume));
    applyFit();
    m_setupDone = true;
    openStream();
}

void StreamView::connectEngine()
{
    EnginePlayer *player = m_player;
    connect(player, &EnginePlayer::propertyChanged, this, &StreamView::onPropertyChanged);
    connect(player, &EnginePlayer::logMessage, this, &StreamView::onLogMessage);
    connect(player, &EnginePlayer::endFile, this, &StreamView::onEndFile);
    connect(player, &EnginePlayer::ready, this, [this] { update(); });
    connect(player, &EnginePlayer::startFile, this, [this] {
        if (m_disposed)
            return;
        m_fileLoaded = false;
        // Positions and frames from here on belong to the new file: the old one has ended.
        m_fileStarted = true;
        m_openPlayed = false;
        m_durationAtStart.reset();
        m_lastAdvancePosition = -1;
        m_playbackStartPending = true;
        setEnded(false);
        setBuffering(true);
    });
    // The engine restarts playback once the new file's first picture went to the output: from
    // here on what it draws is the new file's.
    connect(player, &EnginePlayer::playbackRestart, this, [this] {
        if (m_disposed || !std::exchange(m_playbackStartPending, false))
            return;
        m_blankPicture = false;
        m_awaitingFirstFrame = true;
        update();
    });
    connect(player, &EnginePlayer::fileLoaded, this, [this] {
        if (m_disposed)
            return;
        m_fileLoaded = true;
        if (m_pendingSeek) {
            const double target = *std::exchange(m_pendingSeek, std::nullopt);
            seekStreamView(target);
        }
    });
    connect(player, &EnginePlayer::failed, this, [this](const QString &message) {
        if (!m_disposed)
            Q_EMIT error(message);
    });
}

void StreamView::onVideoOutputReady()
{
    if (m_disposed || !m_player || m_videoAttached)
        return;
    m_videoAttached = true;
    m_player->setProperties(videoOutputAttachProperties());
    // Opened before the output was there: a stream still playing takes its video now; one
    // that ended for lack of anything to play is opened again.
    if (m_setupDone && !m_fileLoaded)
        reopenStream();
    Q_EMIT videoOutputAttached();
}

void StreamView::onFrameRendered()
{
    if (!m_disposed)
        Q_EMIT firstFrameShown();
}

quint64 StreamView::renderedFrames() const
{
    return m_frames->framesRendered.load();
}

void StreamView::applyFit()
{
    if (!m_player)
        return;
    const bool stretch = m_fit == VideoFit::Fill;
    m_player->setProperty(QStringLiteral("keepaspect"), stretch ? QStringLiteral("no") : QStringLiteral("yes"));
    m_player->setProperty(QStringLiteral("panscan"), m_fit == VideoFit::Cover ? QStringLiteral("1.0") : QStringLiteral("0.0"));
}

// ---- opening -------------------------------------------------------------------------------

void StreamView::openStream()
{
    resetReconnect();
    m_holdPicture = false;
    // What plays from now on is another stream (or the same one afresh): its predecessor's
    // last picture goes at once.
    m_blankPicture = true;
    openCurrent(std::nullopt);
}

void StreamView::reopenStream()
{
    if (m_setupDone && !m_disposed)
        openStream();
}

void StreamView::openCurrent(std::optional<double> startAt)
{
    if (!m_player || m_disposed) {
        qCWarning(lcPlayback).noquote() << "Erreur Open: pas de lecteur";
        return;
    }
    const StreamRequest request = prepareStreamRequest(m_url, StreamHeaders{m_httpUserAgent, m_httpReferrer});
    if (request.target.isEmpty()) {
        qCWarning(lcPlayback).noquote() << "Erreur Open: adresse vide";
        return;
    }
    const QString probe = streamInfoProbe(isLiveStream(), startAt.has_value(), m_recordingToFile);
    m_openedOnDeclaredTracks = probe == QLatin1String("nostreams");
    EngineSettings fileOptions = {
        {QStringLiteral("user-agent"), request.userAgent},
        {QStringLiteral("demuxer-lavf-o"), demuxerLavfOptions(request.local)},
        {QStringLiteral("demuxer-lavf-probe-info"), probe},
    };
    if (!request.referrer.isEmpty())
        fileOptions.append({QStringLiteral("referrer"), request.referrer});
    if (!request.extraHeaders.isEmpty()) {
        // The engine splits this list at commas; a comma of a value is escaped.
        QStringList fields;
        for (const auto &[name, value] : request.extraHeaders)
            fields << name + QStringLiteral(": ") + QString(value).replace(u',', QStringLiteral("\\,"));
        fileOptions.append({QStringLiteral("http-header-fields"), fields.join(u',')});
    }
    if (startAt)
        fileOptions.append({QStringLiteral("start"), QString::number(*startAt, 'f', 3)});

    qCDebug(lcPlayback).noquote() << "▶️ Ouverture:" << request.shownUrl;
    m_gaveUp = false;
    m_openPlayed = false;
    m_fileStarted = false;
    m_playbackStartPending = false;
    m_durationAtStart.reset();
    m_lastAdvancePosition = -1;
    m_pendingSeek.reset();
    m_lastRequest.start();
    m_pausedByHolder = false;
    m_player->setProperty(QStringLiteral("pause"), QStringLiteral("no"));
    m_player->loadFile(request.target, fileOptions);
    update();
}

// ---- engine reports --------------------------------------------------------------------------

void StreamView::onPropertyChanged(const QString &name, const QVariant &value)
{
    if (m_disposed)
        return;
    if (name == QLatin1String("time-pos")) {
        if (value.isValid())
            onPositionReport(value.toDouble());
    } else if (name == QLatin1String("duration")) {
        const double seconds = value.isValid() ? value.toDouble() : 0.0;
        m_duration = seconds;
        Q_EMIT duration(seconds);
    } else if (name == QLatin1String("paused-for-cache")) {
        if (value.isValid())
            setBuffering(value.toBool());
    } else if (name == QLatin1String("core-idle")) {
        if (!value.isValid())
            return;
        if (!value.toBool()) {
            m_ignoreNextIdle = false;
            setBuffering(false);
        } else if (m_ignoreNextIdle) {
            // A pause the holder asked for is not buffering.
            m_ignoreNextIdle = false;
        } else {
            setBuffering(true);
        }
    } else if (name == QLatin1String("eof-reached")) {
        if (value.toBool()) {
            setEnded(true);
            setBuffering(false);
            m_tracks = EngineTracks{};
            Q_EMIT tracks(m_tracks);
        }
    } else if (name == QLatin1String("track-list")) {
        if (m_ended)
            return;
        m_tracks = EngineTracks::fromTrackList(value);
        Q_EMIT tracks(m_tracks);
    } else if (name == QLatin1String("sub-text")) {
        const QString text = value.toString();
        if (text != m_subtitleText) {
            m_subtitleText = text;
            Q_EMIT subtitleTextChanged();
        }
    }
}

void StreamView::onPositionReport(double seconds)
{
    m_position = seconds;
    Q_EMIT position(seconds);
    if (m_disposed)
        return;
    const bool pastStartMark = passesStartMark(seconds);
    if (!m_started && pastStartMark) {
        m_started = true;
        m_startTimer.stop();
        Q_EMIT startedChanged();
    }
    if (seconds != m_lastAdvancePosition) {
        m_lastAdvancePosition = seconds;
        m_lastAdvance.start();
    }
    // Until the new file has started, positions are the old file's last ones.
    if (m_fileStarted && !m_openPlayed && pastStartMark) {
        m_openPlayed = true;
        m_durationAtStart = m_duration > 0 ? std::optional<double>(m_duration) : std::nullopt;
        if (m_reconnectTries > 0) {
            qCInfo(lcPlayback).noquote() << "🔁 Flux repris:" << streamUrlForLog(m_url);
            resetReconnect();
        }
        if (isLiveStream())
            m_stallCheck.start();
    }
}

void StreamView::onLogMessage(const QString &prefix, const QString &level, const QString &text)
{
    if (m_disposed)
        return;
    const QString shown = redactEngineText(text.trimmed());
    qCDebug(lcPlayback).noquote() << "🎬 [" + prefix + "]" << level << shown;
    // While a live stream is being reopened its failures are the reconnect's to judge.
    if (level == QLatin1String("error") && !shown.isEmpty() && m_reconnectTries == 0 && !m_gaveUp
        && isStreamErrorMessage(prefix, text))
        Q_EMIT error(shown);
}

void StreamView::onEndFile(int reason, int status)
{
    if (m_disposed)
        return;
    Q_UNUSED(status);
    m_fileLoaded = false;
    // Whatever happens next, a file that has ended cannot stall.
    m_stallCheck.stop();
    const bool endedBadly = reason == MPV_END_FILE_REASON_EOF || reason == MPV_END_FILE_REASON_ERROR;
    if (!endedBadly || !isLiveStream())
        return;
    if (m_reconnectTries > 0) {
        // A reconnect attempt that fails at once: the next one, a second after the last request.
        m_attemptDeadline.stop();
        startReconnect("échec de la reprise");
        return;
    }
    // A file knows its duration from the start and ends there. A live channel has none, or
    // one that grows with what has arrived: its end is never expected.
    const bool fixedDuration = m_durationAtStart && std::abs(m_duration - *m_durationAtStart) < 0.5;
    const bool beforeTheEnd = !fixedDuration || m_position < *m_durationAtStart - EndTolerance;
    if (m_openPlayed && beforeTheEnd)
        startReconnect("fin de flux inattendue");
}

bool StreamView::isLiveStream() const
{
    // The url of now: one surface may move from a film to a channel.
    return !isSeekableStream(m_url) && !prepareStreamRequest(m_url, {}).local;
}

void StreamView::checkStall()
{
    if (m_disposed || !m_openPlayed || m_reconnectTries > 0 || m_pausedByHolder || m_ended) {
        m_lastAdvance.start();
        return;
    }
    if (m_lastAdvance.isValid() && m_lastAdvance.elapsed() > qint64(timeoutSeconds()) * 1000)
        startReconnect("flux bloqué");
}

void StreamView::startReconnect(const char *why)
{
    if (m_disposed)
        return;
    m_stallCheck.stop();
    m_attemptDeadline.stop();
    if (m_reconnectTries >= ReconnectTries) {
        qCWarning(lcPlayback).noquote() << "❌ Reprise impossible après" << m_reconnectTries << "essais:"
                                        << streamUrlForLog(m_url);
        resetReconnect();
        // The last try's own complaints may still be on their way: they are part of this failure.
        m_gaveUp = true;
        Q_EMIT reconnectingChanged();
        Q_EMIT timeout();
        return;
    }
    const bool wasReconnecting = m_reconnectTries > 0;
    // A file of known length carries on where it stopped; a live channel from now.
    if (!wasReconnecting)
        m_reconnectFrom = m_durationAtStart ? std::optional<double>(m_position) : std::nullopt;
    ++m_reconnectTries;
    qCInfo(lcPlayback).noquote() << "🔁 Reprise" << m_reconnectTries << '/' << ReconnectTries << '(' << why
                                 << "):" << streamUrlForLog(m_url);
    if (!wasReconnecting)
        Q_EMIT reconnectingChanged();
    // A try that failed waits a full second from its failure, which came after its request;
    // the first try waits out what is left of a second since the last request.
    const qint64 sinceLast = m_lastRequest.isValid() ? m_lastRequest.elapsed() : ReconnectSpacingMs;
    const qint64 delay = wasReconnecting ? ReconnectSpacingMs : std::max<qint64>(0, ReconnectSpacingMs - sinceLast);
    m_reconnectDelay.start(std::chrono::milliseconds(delay));
}

void StreamView::resetReconnect()
{
    const bool was = m_reconnectTries > 0;
    m_reconnectTries = 0;
    m_reconnectDelay.stop();
    m_attemptDeadline.stop();
    m_stallCheck.stop();
    if (was && !m_disposed)
        Q_EMIT reconnectingChanged();
}

void StreamView::setBuffering(bool value)
{
    if (m_disposed)
        return;
    m_buffering = value;
    Q_EMIT buffering(value);
}

void StreamView::setEnded(bool value)
{
    if (value == m_ended)
        return;
    m_ended = value;
    if (!m_disposed)
        Q_EMIT endedChanged();
}

// ---- operations ----------------------------------------------------------------------------

void StreamView::setStreamViewVolume(double volume)
{
    if (m_player && !m_disposed)
        m_player->setProperty(QStringLiteral("volume"), QString::number(volume));
}

void StreamView::seekStreamView(double seconds)
{
    if (!m_player || m_disposed)
        return;
    if (!m_fileLoaded) {
        m_pendingSeek = seconds;
        return;
    }
    setEnded(false);
    QPointer<StreamView> self(this);
    QFuture<EngineReply> reply = m_player->commandWithReply(
        {QStringLiteral("seek"), QString::number(seconds, 'f', 4), QStringLiteral("absolute")});
    reply.then(this, [self](const EngineReply &) {
        if (self && !self->m_disposed)
            self->resumeStreamView();
    });
}

void StreamView::toggleStreamViewPlayback()
{
    if (!m_player || m_disposed)
        return;
    if (m_ended) {
        // Play from the start: the engine paused itself at the end.
        restartFromTheBeginning();
        return;
    }
    m_ignoreNextIdle = true;
    m_pausedByHolder = !m_pausedByHolder;
    m_player->command({QStringLiteral("cycle"), QStringLiteral("pause")});
}

void StreamView::restartFromTheBeginning()
{
    if (m_fileLoaded)
        m_player->command({QStringLiteral("seek"), QStringLiteral("0"), QStringLiteral("absolute")});
    else
        m_player->command({QStringLiteral("playlist-play-index"), QStringLiteral("0")});
    setEnded(false);
    m_pausedByHolder = false;
    m_player->setProperty(QStringLiteral("pause"), QStringLiteral("no"));
}

void StreamView::pauseStreamView()
{
    if (!m_player || m_disposed)
        return;
    m_ignoreNextIdle = true;
    m_pausedByHolder = true;
    m_player->setProperty(QStringLiteral("pause"), QStringLiteral("yes"));
}

void StreamView::resumeStreamView()
{
    if (!m_player || m_disposed)
        return;
    if (m_ended) {
        restartFromTheBeginning();
        return;
    }
    m_pausedByHolder = false;
    m_player->setProperty(QStringLiteral("pause"), QStringLiteral("no"));
}

void StreamView::selectSubtitleTrack(const QString &trackId)
{
    if (m_player && !m_disposed)
        m_player->setProperty(QStringLiteral("sid"), trackId);
}

void StreamView::selectAudioTrack(const QString &trackId)
{
    if (m_player && !m_disposed)
        m_player->setProperty(QStringLiteral("aid"), trackId);
}

void StreamView::applyAudioDevice()
{
    if (m_player && !m_disposed)
        m_player->setProperty(QStringLiteral("audio-device"),
                              m_audioDevice.isEmpty() ? QStringLiteral("auto") : m_audioDevice);
}

QCoro::Task<QString> StreamView::toggleHardwareDecoding()
{
    QPointer<StreamView> self(this);
    if (!m_player || m_disposed)
        co_return QStringLiteral("Err");
    QFuture<EngineReply> current = m_player->getProperty(QStringLiteral("hwdec"));
    const EngineReply read = co_await current;
    if (!self || !self->m_player || self->m_disposed || !read.ok())
        co_return QStringLiteral("Err");
    const QString next = toggledHwdec(read.value.toString(), currentEnginePlatform());
    m_player->setProperty(QStringLiteral("hwdec"), next);
    openStream();
    co_return next == QLatin1String("no") ? QStringLiteral("SW") : QStringLiteral("HW");
}

void StreamView::requestHardwareDecodingToggle()
{
    QPointer<StreamView> self(this);
    toggleHardwareDecoding().then([self](const QString &label) {
        if (self && !self->m_disposed)
            Q_EMIT self->hardwareDecodingToggled(label);
    });
}

QCoro::Task<Result<void>> StreamView::setEngineProperty(QString name, QString value)
{
    QPointer<StreamView> self(this);
    if (!m_player || m_disposed)
        co_return makeError(QStringLiteral("lecteur indisponible"));
    QPointer<EnginePlayer> player = m_player;
    bool started = false;
    {
        QCoro::Task<bool> waiting = player->whenStarted();
        started = co_await std::move(waiting);
    }
    if (!self || self->m_disposed || !player || !started)
        co_return makeError(QStringLiteral("lecteur indisponible"));
    QFuture<EngineReply> answer = player->setPropertyWithReply(name, value);
    const EngineReply reply = co_await answer;
    if (!reply.ok())
        co_return makeError(QStringLiteral("%1: %2").arg(name, reply.errorText()));
    co_return Result<void>{};
}

QCoro::Task<Result<QString>> StreamView::readEngineProperty(QString name)
{
    QPointer<StreamView> self(this);
    if (!m_player || m_disposed)
        co_return makeError(QStringLiteral("lecteur indisponible"));
    QPointer<EnginePlayer> player = m_player;
    bool started = false;
    {
        QCoro::Task<bool> waiting = player->whenStarted();
        started = co_await std::move(waiting);
    }
    if (!self || self->m_disposed || !player || !started)
        co_return makeError(QStringLiteral("lecteur indisponible"));
    QFuture<EngineReply> answer = player->getProperty(name);
    const EngineReply reply = co_await answer;
    if (!reply.ok())
        co_return makeError(QStringLiteral("%1: %2").arg(name, reply.errorText()));
    co_return reply.value.toString();
}

QCoro::Task<Result<void>> StreamView::setEngineRecordFile(QString path)
{
    QPointer<StreamView> self(this);
    QPointer<EnginePlayer> player = m_player;
    if (!path.isEmpty() && m_openedOnDeclaredTracks && player && !m_disposed) {
        // The recorder writes every track's details into its file's header, which a channel
        // opened on its declared tracks alone does not have yet: it is opened again with the
        // full reading first, its picture kept meanwhile.
        m_recordingToFile = true;
        m_holdPicture = true;
        openCurrent(std::nullopt);
        auto fileLoaded = qCoro(player.data(), &EnginePlayer::fileLoaded, std::chrono::seconds(timeoutSeconds()));
        const auto loaded = co_await std::move(fileLoaded);
        if (!self || !player || self->m_disposed || !loaded) {
            if (self)
                self->m_recordingToFile = false;
            co_return makeError(QStringLiteral("le flux ne s'est pas rouvert pour l'enregistrement"));
        }
    }
    // The engine accepts any path and only says in its log that it cannot write there.
    auto refused = std::make_shared<QString>();
    QMetaObject::Connection watch;
    if (player)
        watch = connect(player, &EnginePlayer::logMessage, this,
                        [refused](const QString &prefix, const QString &level, const QString &text) {
                            if ((level == QLatin1String("error") || level == QLatin1String("fatal"))
                                && refused->isEmpty()
                                && (prefix == QLatin1String("recorder") || text.contains(QLatin1String("record"))))
                                *refused = text;
                        });
    QCoro::Task<Result<void>> setting = setEngineProperty(QStringLiteral("record-file"), path);
    Result<void> set = co_await std::move(setting);
    if (set && self && player) {
        // The recorder opens its file when the property changes; its complaint follows the answer.
        QFuture<EngineReply> probe = player->getProperty(QStringLiteral("record-file"));
        co_await probe;
    }
    QObject::disconnect(watch);
    if (self)
        self->m_recordingToFile = set && refused->isEmpty() && !path.isEmpty();
    if (!set)
        co_return set;
    if (!refused->isEmpty())
        co_return makeError(refused->trimmed());
    co_return Result<void>{};
}

QCoro::Task<Result<void>> StreamView::clearEngineRecordFile()
{
    m_recordingToFile = false;
    return setEngineProperty(QStringLiteral("record-file"), QString());
}

void StreamView::disposeStreamView()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_startTimer.stop();
    m_stallCheck.stop();
    m_attemptDeadline.stop();
    m_reconnectDelay.stop();
    if (m_player) {
        m_player->dispose();
        // Deleted with the view; the renderer lets go of the core at its next sync.
        m_player->disconnect(this);
    }
    if (!m_destroying)
        update();
}

} // namespace kelm
