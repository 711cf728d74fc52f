#pragma once

#include "core/result.h"
#include "playback/engine/enginehandle.h"
#include "playback/engine/engineoptions.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QCoroTask>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

template <typename T>
class QPromise;

namespace kelm {

// The engine's answer to one request: a libmpv status (negative on failure) and, for
// property reads and commands, the value.
struct EngineReply {
    int status = 0;
    QVariant value;
    bool ok() const { return status >= 0; }
    QString errorText() const;
};

// One libmpv engine player, driven from the UI thread without ever blocking it.
//
// - The core is created and initialised on an engine thread; requests made meanwhile wait
//   inside the player and go out, in order, once it is ready.
// - Every request is asynchronous; the engine answers in order, and its answers, property
//   changes, events and log messages arrive as signals on the UI thread.
// - dispose() stops playback, detaches every callback and lets the core be terminated on
//   an engine thread; requests after that do nothing, and awaited ones fail.
class EnginePlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Starting, Ready, Failed, Disposed };

    // `options` follow the process-wide base options and precede the extra ones.
    // `logLevel` is the lowest engine log level delivered ("warn", "error"...).
    EnginePlayer(EngineSettings options, QByteArray logLevel, QObject *parent = nullptr);
    ~EnginePlayer() override;

    State state() const { return m_state; }
    bool isDisposed() const { return m_state == State::Disposed; }
    // The core, for the video output; null until ready and after disposal.
    EngineHandlePtr handle() const { return m_handle; }

    void dispose();

    // Requests whose answer nobody needs; failure codes are ignored.
    void setProperty(const QString &name, const QString &value);
    void setProperties(const EngineSettings &settings);
    void command(const QStringList &args);
    // "loadfile <target> replace" with per-file options (they last for that file only).
    void loadFile(const QString &target, const EngineSettings &fileOptions);
    // Property changes of `name` arrive through propertyChanged.
    void observe(const QString &name);

    // Requests with an answer. After disposal, or when the core failed to start, they
    // complete at once with a failure.
    QFuture<EngineReply> setPropertyWithReply(const QString &name, const QString &value);
    QFuture<EngineReply> commandWithReply(const QStringList &args);
    QFuture<EngineReply> getProperty(const QString &name);

    // Completes once the core is ready (true) or failed or disposed (false).
    QCoro::Task<bool> whenStarted();

Q_SIGNALS:
    void ready();
    void failed(const QString &message);
    void propertyChanged(const QString &name, const QVariant &value);
    // Engine log messages at the requested level and above; text without its line end.
    void logMessage(const QString &prefix, const QString &level, const QString &text);
    void startFile();
    void fileLoaded();
    // reason: mpv_end_file_reason; status: the libmpv error code for reason "error".
    void endFile(int reason, int status);
    void playbackRestart();
    void videoReconfigured();

private:
    struct InitState;
    using Promise = std::shared_ptr<QPromise<EngineReply>>;

    void startCore(EngineSettings options, QByteArray logLevel);
    void adoptCore(mpv_handle *handle);
    void failStart(const QString &message);
    void whenReady(std::function<void(mpv_handle *)> request);
    QFuture<EngineReply> withReply(std::function<int(mpv_handle *, uint64_t)> send);
    void drainEvents();
    void completeAll(int status);
    static void wakeUp(void *context);

    State m_state = State::Starting;
    std::shared_ptr<InitState> m_init;
    EngineHandlePtr m_handle;
    std::vector<std::function<void(mpv_handle *)>> m_waiting;
    std::map<uint64_t, Promise> m_pending;
    uint64_t m_nextReplyId = 1;
    std::atomic<bool> m_drainQueued{false};
};

} // namespace kelm
