#pragma once

#include "core/result.h"
#include "recording/ffmpeg/linebuffer.h"

#include <QFuture>
#include <QObject>
#include <QProcess>
#include <QPromise>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kelm {

// One ffmpeg child: started with its arguments as separate values (never through a shell),
// its two output pipes read to their end and cut into whole lines, its end watched, and a
// stop that lets it finish its file.
//
// Stopping writes "q" to its standard input, which makes ffmpeg write the end of its file and
// quit; when it does not, it is asked to terminate (ffmpeg then also finishes the file), and
// only when that is not heard either is it killed: a killed MP4 or MKV cannot be played.
class FfmpegProcess : public QObject {
    Q_OBJECT
public:
    struct StopTimes {
        std::chrono::milliseconds afterQuit{10000};     // the wait after "q"
        std::chrono::milliseconds afterTerminate{5000}; // the wait after the terminate request
    };

    explicit FfmpegProcess(QObject *parent = nullptr);
    // A child still running is stopped as stopAndWait() does.
    ~FfmpegProcess() override;

    void setStopTimes(StopTimes times) { m_stopTimes = times; }

    // Starts `program` and resolves once it runs, or with why it could not start.
    QCoro::Task<Result<void>> start(QString program, QStringList arguments);

    // Started (or starting) and not ended.
    bool isRunning() const { return m_process.state() != QProcess::NotRunning && !m_ended; }
    bool hasEnded() const { return m_ended; }
    // Whether a stop was asked for: an end that follows is no failure.
    bool isStopping() const { return m_stopping; }
    int exitCode() const { return m_exitCode; }
    bool crashed() const { return m_crashed; }
    // What ffmpeg said last on its error output (secrets masked), for a failure message.
    QString lastErrorLine() const;
    // Why the child ended, for a user: the stream's end, a crash, or its last error line
    // (else its exit code).
    QString endReason() const;

    // Resolves true when the child has ended (at once if it has), false after `limit` or when
    // this object goes first.
    QFuture<bool> endedWithin(std::optional<std::chrono::milliseconds> limit);

    // The stop described above; resolves once the child has ended. Never fails.
    QCoro::Task<void> stop();
    // The same stop, blocking the calling thread: for the application's way out, when no
    // event loop runs any more.
    void stopAndWait();

Q_SIGNALS:
    // A whole line of standard output or standard error, decoded in the system's code page.
    void lineRead(QProcess::ProcessChannel channel, const QString &line);
    void ended(int exitCode, bool crashed);

private:
    void readChannel(QProcess::ProcessChannel channel);
    void emitLines(QProcess::ProcessChannel channel, const QList<QByteArray> &lines);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void resolveWaiters(bool ended);

    QProcess m_process;
    LineBuffer m_stdout;
    LineBuffer m_stderr;
    QStringList m_recentErrors;
    StopTimes m_stopTimes;
    bool m_started = false;
    bool m_ended = false;
    bool m_stopping = false;
    bool m_crashed = false;
    int m_exitCode = -1;
    std::vector<std::shared_ptr<QPromise<bool>>> m_endWaiters;
};

} // namespace kelm
