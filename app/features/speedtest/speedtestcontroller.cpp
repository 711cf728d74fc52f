/*
 * Runs a measurement as one coroutine and keeps what the page shows in plain fields, followed by a
 * single changed signal. runSpeedTest makes a fresh Run, picks the target, then reads the stream
 * piece by piece and turns the bytes and time so far into a rate. The read loop, the limit timer
 * and a cancellation can each end a Run. They share it through its flags: whoever ends it sets a
 * flag before aborting the request, and the loop and the timer test isLive before they change the
 * page.
 */
#include "features/speedtest/speedtestcontroller.h"

#include "core/http/httpstream.h"
#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "core/settings/settingskeys.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "features/speedtest/logging.h"
#include "features/speedtest/speedtestplan.h"
#include "features/speedtest/speedtestsettings.h"

#include <QElapsedTimer>

#include <QCoroTimer>

#include <cmath>

namespace kelm {

namespace {

const QColor grey(0x9E, 0x9E, 0x9E);
const QColor blue(0x21, 0x96, 0xF3);
const QColor red(0xF4, 0x43, 0x36);

} // namespace

// One measurement: its request, its clock and how it ended.
struct SpeedTestController::Run {
    std::unique_ptr<HttpStream> stream; // the measured request, once it started
    QElapsedTimer stopwatch;
    QTimer limit;
    qint64 bytes = 0;
    bool cancelled = false; // by the cancel button or the page closing
    bool finished = false;  // a verdict was given
};

SpeedTestController::SpeedTestController(QObject *parent)
    : SpeedTestController(StateContainer::current(), parent)
{
}

SpeedTestController::SpeedTestController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container), m_clock(&systemClock())
{
}

SpeedTestController::~SpeedTestController()
{
    // Leaving the page ends the measurement; its request goes now.
    if (m_run) {
        // The coroutine's QPointer is cleared only later, in the QObject destructor, so this flag
        // is what stops the loop if the abort resumes it right here.
        m_run->cancelled = true;
        endRun(m_run);
    }
}

QString SpeedTestController::text(const QString &key) const
{
    if (m_container) {
        if (Result<LanguageNotifier *> language = m_container->read(languageProvider))
            return (*language)->translate(key);
    }
    return translate(SettingsKeys::appLanguage.fallback, key);
}

bool SpeedTestController::showTarget() const
{
    return m_targetLabel != QStringLiteral("?") && !m_testing && m_mbps == 0.0;
}

double SpeedTestController::ringValue() const
{
    if (m_testing)
        return m_gaugeProgress;
    // After a run the ring is full or empty: 12.3 Mbps gives 1.0, a failure before any rate gives
    // 0.0.
    return m_mbps > 0.0 ? 1.0 : 0.0;
}

QColor SpeedTestController::ringColour() const
{
    return speedColour(m_mbps);
}

QString SpeedTestController::mbpsText() const
{
    return QString::number(m_mbps, 'f', 1);
}

bool SpeedTestController::isLive(const std::shared_ptr<Run> &run) const
{
    // Comparing with m_run rules out an older run whose coroutine is still unwinding after a new
    // one took its place; a null run is not live either.
    return run && run == m_run && !run->cancelled && !run->finished;
}

void SpeedTestController::endRun(const std::shared_ptr<Run> &run)
{
    // Sets no flag itself, so callers set cancelled or finished first; otherwise the loop would
    // take the aborted read for a failed measurement. The stream is null before the request is
    // made and once the loop has dropped it.
    run->limit.stop();
    if (run->stream)
        run->stream->abort();
}

void SpeedTestController::start()
{
    if (m_testing)
        return;
    runSpeedTest(); // not awaited: the page follows `changed`
}

QCoro::Task<void> SpeedTestController::runSpeedTest()
{
    // The page can be destroyed during a co_await, so after each one self is checked before any
    // member is used.
    QPointer<SpeedTestController> self(this);
    if (m_run && !m_run->cancelled && !m_run->finished) {
        m_run->cancelled = true;
        endRun(m_run);
    }
    auto run = std::make_shared<Run>();
    m_run = run;

    m_testing = true;
    m_mbps = 0.0;
    m_gaugeProgress = 0.0;
    m_statusText = text(QStringLiteral("loading"));
    m_verdictText.clear();
    m_statusColour = blue;
    m_targetLabel = QString::fromLatin1(cdnTargetLabel);
    Q_EMIT changed();

    // Stays null without a container, on a failed read or while there is no data. It points into
    // the notifier's own list, so it is used up before the first co_await.
    const ContentList *items = nullptr;
    if (m_container) {
        if (Result<ContentListNotifier *> list = m_container->read(contentListProvider); list && (*list)->value().hasData())
            items = &(*list)->value().list();
    }
    const QString cdnHost = m_container ? SpeedTestSettings::cdnHost(*m_container) : QString();
    const SpeedTestTarget target = speedTestTarget(items, m_clock->nowMs(), cdnHost);
    m_targetLabel = target.label;
    if (target.url.isEmpty()) {
        qCInfo(lcSpeedTest) << "📶 Test de vitesse: aucune cible (pas de contenu, pas d'hôte CDN)";
        run->finished = true;
        m_testing = false;
        m_statusText = text(QStringLiteral("speed_test_no_target"));
        m_statusColour = red;
        Q_EMIT changed();
        co_return;
    }
    m_statusText = QStringLiteral("Connexion: ") + m_targetLabel + QStringLiteral("...");
    Q_EMIT changed();
    qCInfo(lcSpeedTest) << "📶 Test de vitesse: cible" << m_targetLabel;

    HttpOptions options = httpProfileOptions(HttpProfile::Streams);
    options.connectTimeout = m_timing.connect;
    QNetworkAccessManager *client = m_client ? m_client.data() : sharedHttpClient(HttpProfile::Streams);

    // The limit is a timer of its own: a server that stops sending still ends the test on time.
    run->limit.setSingleShot(true);
    // The timer belongs to the run and this handler to the timer, so capturing a shared_ptr would
    // make the run keep itself alive. With `this` as context, the handler also goes with the
    // controller.
    connect(&run->limit, &QTimer::timeout, this, [this, weak = std::weak_ptr<Run>(run)] {
        const std::shared_ptr<Run> r = weak.lock();
        if (!isLive(r))
            return;
        const double rate = measuredRate(r->bytes, r->stopwatch.elapsed());
        m_mbps = rate;
        r->finished = true;
        finishSpeedTest(rate);
        endRun(r);
    });

    // Both count from before the request exists, so the time to connect lowers the rate and uses
    // up part of the test.
    run->stopwatch.start();
    run->limit.start(m_timing.measure);
    run->stream = std::make_unique<HttpStream>(client, target.url, options);
    // The run keeps the stream: it lives while this frame does, whatever happens to the page.
    HttpStream &stream = *run->stream;
    // Room for whatever has arrived at each turn, so each read hands over all of it.
    QByteArray piece(HttpStream::DefaultReadBufferSize, Qt::Uninitialized);
    Result<void> ended;
    for (;;) {
        QCoro::Task<Result<qsizetype>> reading = stream.read(piece.data(), piece.size());
        Result<qsizetype> received = co_await std::move(reading);
        if (!self)
            co_return;
        if (!received) {
            ended = received.error();
            break;
        }
        if (*received == 0 || !isLive(run))
            break;
        const qint64 elapsedMs = run->stopwatch.elapsed();
        // Added before the elapsed time is tested, so a piece arriving within the first
        // millisecond gives no rate yet but counts in the next one.
        run->bytes += *received;
        if (elapsedMs <= 0)
            continue;
        const double seconds = double(elapsedMs) / 1000.0;
        const double rate = measuredRate(run->bytes, elapsedMs);
        m_mbps = rate;
        // With the default length of 10 seconds, 25,000,000 bytes after 4000 ms give 50.0 Mbps and
        // a gauge of 0.4. The upper bound covers a piece that arrives late, say at 10,050 ms.
        m_gaugeProgress = qBound(0.0, seconds / (double(m_timing.measure.count()) / 1000.0), 1.0);
        m_statusText = text(QStringLiteral("testing")) + QStringLiteral(" (") + QString::number(rate, 'f', 1)
                       + QStringLiteral(" Mbps)...");
        Q_EMIT changed();
        // A busy stream can get here before the timer's event is handled; whichever comes first
        // sets finished, and the other finds the run no longer live.
        if (elapsedMs >= m_timing.measure.count()) {
            run->finished = true;
            finishSpeedTest(rate);
            endRun(run);
            break;
        }
    }
    // Stopped after a failed read too, so the limit can't fire during the hold below and turn the
    // failure into a verdict.
    run->limit.stop();
    run->stream.reset(); // its connection goes now, not with the next run
    if (!isLive(run))
        co_return; // cancelled, superseded, or already given its verdict
    // The stream ran out before the limit, which is no error: the last rate shown becomes the
    // final one, or 0.0 if none was computed.
    if (ended) {
        run->finished = true;
        finishSpeedTest(m_mbps);
        co_return;
    }

    // The address stays out of the log: it may carry the user's account.
    qCWarning(lcSpeedTest) << "⚠️ Test de vitesse: échec de la mesure sur" << target.label;
    if (!target.isServer) {
        run->finished = true;
        m_testing = false;
        m_statusText = text(QStringLiteral("error"));
        m_statusColour = red;
        Q_EMIT changed();
        co_return;
    }
    // The run stays live and m_testing true during the hold, so start does nothing, while a cancel
    // sets its flag and the code after the wait leaves the page alone.
    m_statusText = text(QStringLiteral("server_error")) + QStringLiteral(". Cloudflare...");
    Q_EMIT changed();
    auto hold = QCoro::sleepFor(m_timing.failureHold);
    co_await std::move(hold);
    if (!self || !isLive(run))
        co_return;
    run->finished = true;
    m_testing = false;
    m_statusText = text(QStringLiteral("server_error"));
    m_verdictText = text(QStringLiteral("try_again"));
    m_statusColour = red;
    Q_EMIT changed();
}

// Neither stores the rate nor marks the run; callers set finished first, so a run can't get a
// second verdict.
void SpeedTestController::finishSpeedTest(double mbps)
{
    const SpeedVerdict verdict = speedVerdict(mbps);
    m_testing = false;
    m_gaugeProgress = 1.0;
    m_statusText = text(QStringLiteral("test_finished"));
    m_verdictText = verdict.text;
    m_statusColour = verdict.colour;
    Q_EMIT changed();
}

void SpeedTestController::cancelSpeedTest()
{
    // A finished run keeps its verdict. The rate, gauge and texts stay as they are, whether or not
    // a run was live.
    if (m_run && !m_run->cancelled && !m_run->finished) {
        m_run->cancelled = true;
        endRun(m_run);
    }
    m_testing = false;
    Q_EMIT changed();
}

void SpeedTestController::close()
{
    // Comes before the pop, so the request is already aborted when the route goes.
    cancelSpeedTest();
    navigator().pop();
}

bool SpeedTestController::handleAction(int action)
{
    if (action != int(AppAction::back))
        return false;
    close();
    return true;
}

} // namespace kelm
