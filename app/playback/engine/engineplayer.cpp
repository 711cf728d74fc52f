/*
 * Drives one libmpv core without blocking the caller. An engine thread creates and initialises the
 * core, and a queued call on the application's thread hands it to the player; requests made before
 * then wait in m_waiting. Requests with an answer are kept by id in m_pending until their reply
 * event arrives. libmpv's wakeup callback queues drainEvents, which turns events into signals and
 * completed futures. A failed start and a disposal both complete the futures still pending, so a
 * caller awaiting a reply gets one.
 */
#include "playback/engine/engineplayer.h"

#include "playback/engine/streamrequest.h"
#include "playback/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroFuture>
#include <QCoroSignal>

#include <mpv/client.h>


namespace kelm {

namespace {

QVariant toVariant(const mpv_node &node)
{
    // The whole tree is copied, because libmpv frees the data of an event at the next
    // mpv_wait_event. Formats not handled here give an invalid QVariant.
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(toVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        // QVariantMap sorts by key, so the engine's own order of the entries is not kept.
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), toVariant(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

QVariant propertyValue(const mpv_event_property &property)
{
    // A property that is currently unavailable arrives without a node and gives an invalid
    // QVariant, which is how a receiver can tell it from an empty text.
    if (property.format == MPV_FORMAT_NODE && property.data)
        return toVariant(*static_cast<mpv_node *>(property.data));
    return {};
}

// Keeps the UTF-8 texts of a node alive while libmpv reads it.
struct NodeBuilder {
    // The pointers given out by keep() stay valid when this vector grows: moving a QByteArray
    // leaves its character buffer where it is.
    std::vector<QByteArray> texts;
    std::vector<char *> keys;

    char *keep(const QString &text)
    {
        texts.push_back(text.toUtf8());
        return texts.back().data();
    }
};

bool fileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

EngineSettings allCreationOptions(const EngineSettings &own)
{
    // The disk is searched once per process; later players reuse the result, even an empty one.
    static const QString caBundle = systemCaBundle(currentEnginePlatform(), &fileExists);
    // The cache file is removed as soon as it is opened; the system's temporary folder holds it.
    EngineSettings all = baseEngineOptions(currentEnginePlatform(), caBundle, QDir::tempPath());
    all += own;
    // Options are set in list order, so these come last and can replace a base option or one of
    // the player's own.
    all += extraEngineOptions();
    return all;
}

} // namespace

QString EngineReply::errorText() const
{
    return ok() ? QString() : QString::fromUtf8(mpv_error_string(status));
}

// Shared by the player and the task that builds its core, so it outlives whichever ends first.
// `created` holds a finished core that the player has not yet taken; `abandoned` tells the task
// that nobody will take it. Both are used only under the mutex, so that exactly one side ends up
// responsible for the core.
struct EnginePlayer::InitState {
    QMutex mutex;
    bool abandoned = false;
    mpv_handle *created = nullptr;
};

EnginePlayer::EnginePlayer(EngineSettings options, QByteArray logLevel, QObject *parent)
    : QObject(parent), m_init(std::make_shared<InitState>())
{
    startCore(allCreationOptions(options), std::move(logLevel));
}

EnginePlayer::~EnginePlayer()
{
    dispose();
}

void EnginePlayer::startCore(EngineSettings options, QByteArray logLevel)
{
    // The task captures this state and a QPointer instead of `this`, since the player may be
    // deleted while the core is still starting on the engine thread.
    std::shared_ptr<InitState> init = m_init;
    QPointer<EnginePlayer> self(this);
    engineThreadPool().start([init, self, options = std::move(options), logLevel = std::move(logLevel)] {
        ensureEngineLogAnchor();
        mpv_handle *handle = mpv_create();
        QString failure;
        if (!handle) {
            failure = QStringLiteral("libmpv: impossible de créer un lecteur");
        } else {
            countEngineCoreCreated();
            // Options go in before mpv_initialize, because several of them, such as "config", have
            // no effect once the core is running.
            for (const EngineSetting &option : options) {
                const int status = mpv_set_option_string(handle, option.name.toUtf8().constData(),
                                                         option.value.toUtf8().constData());
                // Options this libmpv does not know are left out, as the engine does for properties.
                if (status < 0)
                    qCDebug(lcPlayback).noquote() << "🎬 Option ignorée:" << option.name << mpv_error_string(status);
            }
            mpv_request_log_messages(handle, logLevel.constData());
            const int status = mpv_initialize(handle);
            if (status < 0) {
                failure = QStringLiteral("libmpv: initialisation impossible (%1)")
                              .arg(QString::fromUtf8(mpv_error_string(status)));
                // This already runs on an engine thread, so the core can be ended in place. The
                // null handle then travels on, and the application's thread sees a failed start.
                terminateEngineCoreNow(handle);
                handle = nullptr;
            }
        }
        {
            QMutexLocker lock(&init->mutex);
            if (init->abandoned) {
                // Ending a core may take long, and dispose() needs this mutex on its own thread,
                // so the lock is released first. The handle may be null here, which the call
                // accepts.
                lock.unlock();
                terminateEngineCoreNow(handle);
                return;
            }
            init->created = handle;
        }
        // The call is queued on the application object rather than on the player, so it still runs
        // when the player has been deleted meanwhile.
        QMetaObject::invokeMethod(
            qApp,
            [init, self, failure] {
                mpv_handle *created = nullptr;
                {
                    QMutexLocker lock(&init->mutex);
                    // The exchange under the lock gives the core either to this call or to
                    // dispose(), whichever comes first; the other finds null.
                    created = std::exchange(init->created, nullptr);
                    init->abandoned = true;
                }
                if (!self) {
                    terminateEngineCoreLater(created);
                    return;
                }
                // For a player disposed but not deleted, `created` is null and failStart returns
                // at once, because the state is no longer Starting; no failure is reported.
                if (created)
                    self->adoptCore(created);
                else
                    self->failStart(failure);
            },
            Qt::QueuedConnection);
    });
}

void EnginePlayer::adoptCore(mpv_handle *handle)
{
    if (m_state != State::Starting) {
        terminateEngineCoreLater(handle);
        return;
    }
    m_handle = std::make_shared<EngineHandle>(handle);
    m_state = State::Ready;
    mpv_set_wakeup_callback(handle, &EnginePlayer::wakeUp, this);
    QPointer<EnginePlayer> self(this);
    // Waiting requests run in the order they were made and before ready() is emitted, so what a
    // slot of ready() asks for comes after them.
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto &request : waiting)
        request(handle);
    Q_EMIT ready();
    // A slot of ready() may have deleted the player. Draining directly also picks up events, such
    // as start-up log lines, that were queued before the wakeup callback was set.
    if (self)
        drainEvents();
}

void EnginePlayer::failStart(const QString &message)
{
    if (m_state != State::Starting)
        return;
    // The state changes before the futures complete, so a request made in response is refused at
    // once instead of being registered and left without an answer.
    m_state = State::Failed;
    // Requests without a reply are dropped silently here; those with one are answered by the next
    // call.
    m_waiting.clear();
    completeAll(MPV_ERROR_UNINITIALIZED);
    qCWarning(lcPlayback).noquote() << "🎬" << message;
    Q_EMIT failed(message);
}

void EnginePlayer::dispose()
{
    if (m_state == State::Disposed)
        return;
    m_state = State::Disposed;
    {
        QMutexLocker lock(&m_init->mutex);
        m_init->abandoned = true;
        // Takes back a core that is finished but not yet adopted. If it is still being built,
        // there is nothing to take, and the task sees `abandoned` and ends the core itself.
        terminateEngineCoreLater(std::exchange(m_init->created, nullptr));
    }
    m_waiting.clear();
    if (m_handle) {
        mpv_handle *handle = m_handle->get();
        // The callback's context is this player, while the renderer may keep the core alive for
        // longer. It must be cleared before the handle is let go, or libmpv would call into a
        // deleted object.
        mpv_set_wakeup_callback(handle, nullptr, nullptr);
        // Ends the stream and its video chain now, so that the render context can go at once.
        const char *stop[] = {"stop", nullptr};
        mpv_command_async(handle, 0, stop);
        m_handle.reset();
    }
    completeAll(MPV_ERROR_UNINITIALIZED);
}

void EnginePlayer::completeAll(int status)
{
    // The map is emptied before any promise finishes, because code reacting to a result may make
    // new requests and change m_pending during the loop.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto &[id, promise] : pending) {
        promise->addResult(EngineReply{status, {}});
        promise->finish();
    }
}

void EnginePlayer::whenReady(std::function<void(mpv_handle *)> request)
{
    switch (m_state) {
    case State::Starting:
        m_waiting.push_back(std::move(request));
        break;
    case State::Ready:
        request(m_handle->get());
        break;
    // The request is dropped without a sign. withReply checks for these two states before it comes
    // here, so its callers still get an error.
    case State::Failed:
    case State::Disposed:
        break;
    }
}

void EnginePlayer::setProperty(const QString &name, const QString &value)
{
    whenReady([name = name.toUtf8(), value = value.toUtf8()](mpv_handle *h) {
        const char *text = value.constData();
        // For a string, libmpv expects the address of the pointer and copies the text during the
        // call. The returned status is not used, so a refused value goes unnoticed here.
        mpv_set_property_async(h, 0, name.constData(), MPV_FORMAT_STRING, &text);
    });
}

void EnginePlayer::setProperties(const EngineSettings &settings)
{
    for (const EngineSetting &s : settings)
        setProperty(s.name, s.value);
}

void EnginePlayer::command(const QStringList &args)
{
    whenReady([args](mpv_handle *h) {
        std::vector<QByteArray> texts;
        std::vector<const char *> argv;
        for (const QString &a : args)
            texts.push_back(a.toUtf8());
        for (const QByteArray &t : texts)
            argv.push_back(t.constData());
        // libmpv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        mpv_command_async(h, 0, argv.data());
    });
}

void EnginePlayer::loadFile(const QString &target, const EngineSettings &fileOptions)
{
    whenReady([target, fileOptions](mpv_handle *h) {
        NodeBuilder b;
        // The command is sent as nodes so that the file options can travel as a map. Values such
        // as the demuxer options contain commas and equals signs, which would need escaping in a
        // single option text.
        std::vector<mpv_node> values(fileOptions.size());
        for (qsizetype i = 0; i < fileOptions.size(); ++i) {
            b.keys.push_back(b.keep(fileOptions[i].name));
            values[i].format = MPV_FORMAT_STRING;
            values[i].u.string = b.keep(fileOptions[i].value);
        }
        mpv_node_list optionMap{int(values.size()), values.data(), b.keys.data()};
        mpv_node args[4];
        args[0].format = MPV_FORMAT_STRING;
        args[0].u.string = b.keep(QStringLiteral("loadfile"));
        args[1].format = MPV_FORMAT_STRING;
        args[1].u.string = b.keep(target);
        args[2].format = MPV_FORMAT_STRING;
        args[2].u.string = b.keep(QStringLiteral("replace"));
        args[3].format = MPV_FORMAT_NODE_MAP;
        args[3].u.list = &optionMap;
        mpv_node_list argList{4, args, nullptr};
        mpv_node command;
        command.format = MPV_FORMAT_NODE_ARRAY;
        command.u.list = &argList;
        // The nodes point into local variables, which is enough because libmpv copies the tree
        // before returning. The status covers only the queuing; a file that fails to open is
        // reported later through endFile.
        const int status = mpv_command_node_async(h, 0, &command);
        if (status < 0)
            qCWarning(lcPlayback).noquote() << "Erreur Open:" << mpv_error_string(status);
    });
}

void EnginePlayer::observe(const QString &name)
{
    // The node format keeps each value's type. libmpv also reports the property once right after
    // this request, so receivers get a starting value without asking for it.
    whenReady([name = name.toUtf8()](mpv_handle *h) { mpv_observe_property(h, 0, name.constData(), MPV_FORMAT_NODE); });
}

QFuture<EngineReply> EnginePlayer::withReply(std::function<int(mpv_handle *, uint64_t)> send)
{
    auto promise = std::make_shared<QPromise<EngineReply>>();
    promise->start();
    QFuture<EngineReply> future = promise->future();
    if (m_state == State::Failed || m_state == State::Disposed) {
        promise->addResult(EngineReply{MPV_ERROR_UNINITIALIZED, {}});
        promise->finish();
        return future;
    }
    // Registered at once, so that a disposal or a failed start before it is sent fails it too.
    const uint64_t id = m_nextReplyId++;
    m_pending.emplace(id, promise);
    // Capturing `this` is sound because a waiting request lives in the player's own m_waiting,
    // which dispose() clears.
    whenReady([this, id, send = std::move(send)](mpv_handle *h) {
        const int status = send(h, id);
        // A negative status means the request was never queued and no reply event will follow, so
        // the future has to be completed here.
        if (status < 0) {
            auto it = m_pending.find(id);
            if (it == m_pending.end())
                return;
            Promise failed = it->second;
            m_pending.erase(it);
            failed->addResult(EngineReply{status, {}});
            failed->finish();
        }
    });
    return future;
}

QFuture<EngineReply> EnginePlayer::setPropertyWithReply(const QString &name, const QString &value)
{
    return withReply([name = name.toUtf8(), value = value.toUtf8()](mpv_handle *h, uint64_t id) {
        const char *text = value.constData();
        return mpv_set_property_async(h, id, name.constData(), MPV_FORMAT_STRING, &text);
    });
}

QFuture<EngineReply> EnginePlayer::commandWithReply(const QStringList &args)
{
    return withReply([args](mpv_handle *h, uint64_t id) {
        std::vector<QByteArray> texts;
        std::vector<const char *> argv;
        for (const QString &a : args)
            texts.push_back(a.toUtf8());
        for (const QByteArray &t : texts)
            argv.push_back(t.constData());
        argv.push_back(nullptr);
        return mpv_command_async(h, id, argv.data());
    });
}

QFuture<EngineReply> EnginePlayer::getProperty(const QString &name)
{
    return withReply([name = name.toUtf8()](mpv_handle *h, uint64_t id) {
        return mpv_get_property_async(h, id, name.constData(), MPV_FORMAT_NODE);
    });
}

QCoro::Task<bool> EnginePlayer::whenStarted()
{
    // Taken before the wait, since `this` may no longer exist when the coroutine resumes.
    QPointer<EnginePlayer> self(this);
    if (m_state == State::Starting) {
        // Either signal ends the wait; a player deleted meanwhile ends it through destroyed.
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        QFuture<void> future = done->future();
        // This can run twice, for example on ready() and again when the player is destroyed, and a
        // promise must finish only once.
        auto finish = [done] {
            if (!done->future().isFinished())
                done->finish();
        };
        connect(this, &EnginePlayer::ready, this, finish);
        connect(this, &EnginePlayer::failed, this, finish);
        connect(this, &QObject::destroyed, finish);
        co_await future;
    }
    // The pointer is tested before the state is read. A player disposed of between the signal and
    // this line gives false.
    co_return self && self->m_state == State::Ready;
}

void EnginePlayer::wakeUp(void *context)
{
    auto *player = static_cast<EnginePlayer *>(context);
    // libmpv calls this on a thread of its own and forbids calls back into its API, so it only
    // queues work. The flag merges wakeups: ten of them before the next drain queue a single call.
    if (!player->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(player, &EnginePlayer::drainEvents, Qt::QueuedConnection);
}

void EnginePlayer::drainEvents()
{
    // Cleared before the events are read, so that a wakeup during the loop queues another drain.
    // Cleared afterwards, it could hide an event that arrived just after the last read.
    m_drainQueued = false;
    // Slots may dispose of (or delete) this player; the core stays alive until the loop ends.
    QPointer<EnginePlayer> self(this);
    const EngineHandlePtr keep = m_handle;
    if (!keep)
        return;
    mpv_handle *h = keep->get();
    while (self && m_state == State::Ready) {
        // With a timeout of 0 this never waits. The event belongs to libmpv until the next call,
        // so its data is copied into Qt types before being passed on.
        mpv_event *event = mpv_wait_event(h, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<mpv_event_property *>(event->data);
            Q_EMIT propertyChanged(QString::fromUtf8(property->name), propertyValue(*property));
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto *message = static_cast<mpv_event_log_message *>(event->data);
            QString text = QString::fromUtf8(message->text);
            while (text.endsWith(u'\n'))
                text.chop(1);
            Q_EMIT logMessage(QString::fromUtf8(message->prefix), QString::fromUtf8(message->level), text);
            break;
        }
        case MPV_EVENT_SET_PROPERTY_REPLY:
        case MPV_EVENT_GET_PROPERTY_REPLY:
        case MPV_EVENT_COMMAND_REPLY: {
            // Requests sent without a future have no entry here, and their replies are ignored.
            auto it = m_pending.find(event->reply_userdata);
            if (it == m_pending.end())
                break;
            Promise promise = it->second;
            // Removed before the promise finishes, so that code reacting to the result finds the
            // map in order.
            m_pending.erase(it);
            EngineReply reply{event->error, {}};
            if (event->event_id == MPV_EVENT_GET_PROPERTY_REPLY && event->error >= 0)
                reply.value = propertyValue(*static_cast<mpv_event_property *>(event->data));
            else if (event->event_id == MPV_EVENT_COMMAND_REPLY && event->error >= 0)
                reply.value = toVariant(static_cast<mpv_event_command *>(event->data)->result);
            promise->addResult(reply);
            promise->finish();
            break;
        }
        case MPV_EVENT_START_FILE:
            Q_EMIT startFile();
            break;
        case MPV_EVENT_FILE_LOADED:
            Q_EMIT fileLoaded();
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<mpv_event_end_file *>(event->data);
            // The error code has a meaning only when the reason says that playback ended with an
            // error.
            Q_EMIT endFile(int(end->reason), end->error);
            break;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            Q_EMIT playbackRestart();
            break;
        case MPV_EVENT_VIDEO_RECONFIG:
            Q_EMIT videoReconfigured();
            break;
        default:
            break;
        }
    }
}

} // namespace kelm
