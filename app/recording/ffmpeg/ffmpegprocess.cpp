/*
 * Runs one child process and turns its callbacks into lines, futures and a stepwise stop. Output
 * passes from readChannel() through a line buffer to emitLines(), which keeps the latest error
 * lines and signals each line. onFinished() drains both pipes, stores the exit state and resolves
 * the futures given out by endedWithin(). stop() awaits those futures between its steps, while
 * stopAndWait() takes the same steps with blocking calls.
 */
#include "recording/ffmpeg/ffmpegprocess.h"

#include "playback/engine/streamrequest.h"
#include "recording/logging.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kelm {

namespace {

constexpr int recentErrorLines = 12;
constexpr int killWaitMs = 3000;

// Several parties may answer the same promise, such as the child's end and a timer. The first
// answer counts and later ones are ignored.
void resolve(const std::shared_ptr<QPromise<bool>> &promise, bool value)
{
    if (promise->future().isFinished())
        return;
    promise->addResult(value);
    promise->finish();
}

// ffmpeg's running status ("frame=  70 fps=25 ... time=00:00:02.78 ...") says nothing about
// a failure.
bool isStatusLine(const QString &line)
{
    return line.startsWith(QLatin1String("frame=")) || line.startsWith(QLatin1String("size="));
}

} // namespace

FfmpegProcess::FfmpegProcess(QObject *parent) : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { readChannel(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { readChannel(QProcess::StandardError); });
    connect(&m_process, &QProcess::finished, this, &FfmpegProcess::onFinished);
}

// The signals of m_process stay connected, so an end during the blocking stop still reaches
// onFinished(). Waiters left after that get false.
FfmpegProcess::~FfmpegProcess()
{
    // Nobody listens any more: the child is only finished properly.
    disconnect(this, nullptr, nullptr, nullptr);
    stopAndWait();
    resolveWaiters(false);
}

QCoro::Task<Result<void>> FfmpegProcess::start(QString program, QStringList arguments)
{
    if (m_started)
        co_return makeError(QStringLiteral("FFmpeg est déjà lancé"));
    QPointer<FfmpegProcess> self(this);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The future keeps its result, so an answer given inside m_process.start() is not lost before
    // the wait below.
    QFuture<bool> launched = promise->future();
    // Both answers come through the event loop or during start(); the context goes with them.
    auto *context = new QObject(this);
    connect(&m_process, &QProcess::started, context, [promise] { resolve(promise, true); });
    connect(&m_process, &QProcess::errorOccurred, context, [promise](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            resolve(promise, false);
    });
    connect(context, &QObject::destroyed, [promise] { resolve(promise, false); });
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // ReadWrite opens the child's standard input, which the stop needs for its "q".
    m_process.start(QIODevice::ReadWrite);
    const bool running = co_await launched;
    if (!self)
        co_return makeError(QStringLiteral("FFmpeg abandonné"));
    // Removes the start-up connections. Its destroyed signal answers the promise once more, which
    // resolve() ignores.
    delete context;
    if (!running)
        co_return makeError(m_process.errorString());
    m_started = true;
    co_return Result<void>{};
}

// Searches from the newest line back: after "Connection refused" and then "frame= 70", it gives
// "Connection refused".
QString FfmpegProcess::lastErrorLine() const
{
    for (auto it = m_recentErrors.crbegin(); it != m_recentErrors.crend(); ++it)
        if (!isStatusLine(*it))
            return *it;
    return QString();
}

QString FfmpegProcess::endReason() const
{
    // Tested first because an exit code means nothing after a crash.
    if (m_crashed)
        return QStringLiteral("FFmpeg s'est arrêté brutalement");
    if (m_exitCode == 0)
        return QStringLiteral("Le flux s'est terminé");
    const QString line = lastErrorLine();
    return line.isEmpty() ? QStringLiteral("FFmpeg code: %1").arg(m_exitCode) : line;
}

QFuture<bool> FfmpegProcess::endedWithin(std::optional<std::chrono::milliseconds> limit)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // A child that never started has no end to wait for and gives false at once.
    if (m_ended || m_process.state() == QProcess::NotRunning) {
        resolve(promise, m_ended);
        return future;
    }
    // Waits that ran into their limit stay in the list until this sweep.
    std::erase_if(m_endWaiters, [](const auto &p) { return p->future().isFinished(); });
    m_endWaiters.push_back(promise);
    if (limit)
        QTimer::singleShot(*limit, this, [promise] { resolve(promise, false); });
    return future;
}

// With the default times this takes at most about 18 seconds: 10 after "q", 5 after the terminate
// request and 3 after the kill. This object may be deleted during any wait, so self is checked
// before each further step.
QCoro::Task<void> FfmpegProcess::stop()
{
    if (!isRunning())
        co_return;
    QPointer<FfmpegProcess> self(this);
    m_stopping = true;
    m_process.write("q\n");
    {
        QFuture<bool> quit = endedWithin(m_stopTimes.afterQuit);
        const bool ended = co_await quit;
        if (ended || !self || !self->isRunning())
            co_return;
    }
    qCWarning(lcRecording) << "⚠️ FFmpeg n'a pas répondu à « q » : demande d'arrêt";
    m_process.terminate();
    {
        QFuture<bool> terminated = endedWithin(m_stopTimes.afterTerminate);
        const bool ended = co_await terminated;
        if (ended || !self || !self->isRunning())
            co_return;
    }
    qCWarning(lcRecording) << "⚠️ FFmpeg timeout — kill forcé.";
    m_process.kill();
    QFuture<bool> killed = endedWithin(std::chrono::milliseconds(killWaitMs));
    co_await killed;
}

void FfmpegProcess::stopAndWait()
{
    // A child that is still starting is given up to 3 seconds to come up before it is asked to
    // quit.
    if (m_process.state() == QProcess::Starting)
        m_process.waitForStarted(3000);
    if (!isRunning())
        return;
    m_stopping = true;
    m_process.write("q\n");
    // No event loop is there to flush the pipe, so the "q" has to be pushed out here.
    m_process.waitForBytesWritten(1000);
    if (m_process.waitForFinished(int(m_stopTimes.afterQuit.count())))
        return;
    qCWarning(lcRecording) << "⚠️ FFmpeg n'a pas répondu à « q » : demande d'arrêt";
    m_process.terminate();
    if (m_process.waitForFinished(int(m_stopTimes.afterTerminate.count())))
        return;
    qCWarning(lcRecording) << "⚠️ FFmpeg timeout — kill forcé.";
    m_process.kill();
    m_process.waitForFinished(killWaitMs);
}

void FfmpegProcess::readChannel(QProcess::ProcessChannel channel)
{
    const bool out = channel == QProcess::StandardOutput;
    const QByteArray bytes = out ? m_process.readAllStandardOutput() : m_process.readAllStandardError();
    emitLines(channel, (out ? m_stdout : m_stderr).append(bytes));
}

// The signal carries the decoded line as it came; trimming and masking apply only to the kept
// copy.
void FfmpegProcess::emitLines(QProcess::ProcessChannel channel, const QList<QByteArray> &lines)
{
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromLocal8Bit(raw);
        if (channel == QProcess::StandardError) {
            // Error lines quote the input URL: kept only with its secrets masked.
            m_recentErrors.append(redactEngineText(line.trimmed()));
            while (m_recentErrors.size() > recentErrorLines)
                m_recentErrors.removeFirst();
        }
        Q_EMIT lineRead(channel, line);
    }
}

// The order matters: remaining output, including a last line without a line break, goes out before
// the end is announced, and the exit state is stored before any waiter can read it.
void FfmpegProcess::onFinished(int exitCode, QProcess::ExitStatus status)
{
    readChannel(QProcess::StandardOutput);
    readChannel(QProcess::StandardError);
    emitLines(QProcess::StandardOutput, m_stdout.flush());
    emitLines(QProcess::StandardError, m_stderr.flush());
    m_ended = true;
    m_exitCode = exitCode;
    m_crashed = status == QProcess::CrashExit;
    resolveWaiters(true);
    Q_EMIT ended(exitCode, m_crashed);
}

void FfmpegProcess::resolveWaiters(bool ended)
{
    // The list is emptied first, so a waiter that calls endedWithin() in response cannot alter the
    // one being walked.
    const auto waiters = std::exchange(m_endWaiters, {});
    for (const auto &promise : waiters)
        resolve(promise, ended);
}

} // namespace kelm
