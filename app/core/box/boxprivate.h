#pragma once

#include "core/box/box.h"
#include "core/box/boxfilestate.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class QThreadPool;

namespace kelm {

class AdapterRegistry;
class BoxWriter;

// How a queued write ended, handed from the writer thread back to the box's thread.
class BoxCompletions {
public:
    struct Item {
        quint64 seq;
        bool ok;
    };

    // Called by the writer; wakes the box's thread to apply it.
    void push(Item item);
    std::deque<Item> take();
    // Called on the box's thread before the context object goes away.
    void setReceiver(QObject *context, std::function<void()> onItem);

private:
    std::mutex m_mutex;
    std::deque<Item> m_items;
    QObject *m_context = nullptr;
    std::function<void()> m_onItem;
};

// The buffers of a put-all sent to the file in parts. The writer hands each written part back
// for the next one, so a whole catalogue is encoded in a few megabytes that stay in memory;
// the encoder waits when MaxInFlight parts are still queued.
class PartPool {
public:
    static constexpr int MaxInFlight = 4;
    QByteArray take(qsizetype capacity);
    void sent() { std::lock_guard lock(m_mutex); ++m_inFlight; }
    void giveBack(QByteArray part);

private:
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<QByteArray> m_free;
    int m_inFlight = 0;
};

// One live key of a box as served from memory.
struct BoxEntry {
    BoxKey key;
    BoxValue value;
    quint64 seq = 0; // the call that last set it; 0 for what was read at open
};

inline bool entryKeyLess(const BoxEntry &e, const BoxKey &key) { return e.key < key; }
inline bool entryLess(const BoxEntry &a, const BoxEntry &b) { return a.key < b.key; }

struct Box::Private {
    using Entry = BoxEntry;
    // What a key held before a call changed it.
    struct Undo {
        BoxKey key;
        std::optional<BoxValue> previous;
        quint64 previousSeq = 0;
    };
    struct PendingCall {
        quint64 seq = 0;
        std::vector<Undo> undo;
        std::optional<std::vector<Entry>> cleared; // set for a clear: the whole index before it
        // Set for a put into an empty box, no delete pending, every key new: undoing it removes
        // the entries the call still owns, so no undo record per entry is kept.
        bool filledEmptyBox = false;
        qint64 autoIncrementBefore = -1;
        std::unordered_map<BoxKey, size_t, BoxKeyHash> firstUndo; // built on demand
    };

    Box *q = nullptr;
    const AdapterRegistry *registry = nullptr;
    BoxWriter *writer = nullptr;
    QThreadPool *workers = nullptr; // the store's, for encoding ahead
    std::shared_ptr<BoxFileState> file;
    std::shared_ptr<BoxCompletions> completions;
    std::shared_ptr<PartPool> parts = std::make_shared<PartPool>();
    std::unique_ptr<QObject> context;
    bool open = false;

    // Sorted by BoxKey order. Shared with the snapshots handed to other threads: whoever changes
    // it goes through editIndex(), which copies it first while a snapshot still holds it.
    std::shared_ptr<std::vector<Entry>> indexData = std::make_shared<std::vector<Entry>>();
    const std::vector<Entry> &index() const { return *indexData; }
    std::vector<Entry> &editIndex()
    {
        if (indexData.use_count() > 1)
            indexData = std::make_shared<std::vector<Entry>>(*indexData);
        return *indexData;
    }
    qint64 autoIncrement = -1;
    quint64 nextSeq = 1;
    // Keys deleted by calls still in flight, with the deleting call.
    std::map<BoxKey, quint64> removedSeq;
    std::deque<PendingCall> pending;

    struct Watcher {
        QPointer<QObject> context;
        std::function<void(const std::vector<BoxKey> &)> onChange;
    };
    std::vector<Watcher> watchers;
    std::vector<BoxKey> undoneKeys; // changed back by rollbacks, told once drain is done

    ~Private();

    void notify(const std::vector<BoxKey> &keys);

    qsizetype find(const BoxKey &key) const;
    const void *writerTag() const { return file.get(); }

    // True when every key was new to the index (and none repeated within the call).
    bool applyPuts(std::vector<std::pair<BoxKey, BoxValue>> &entries, PendingCall &call);
    void rollbackFill(PendingCall &call);
    // Gives a fill call an undo record per key, for when an earlier call's failure must hand
    // it what the disk holds.
    void materialiseFill(PendingCall &call);
    void insertSorted(Entry entry);
    void noteIntKey(const BoxKey &key);

    // Queues one call's frames on the writer; the future answers when they are on disk.
    // A call's bytes may go ahead in parts (postPart) while the rest is still being encoded;
    // postAppend sends the last part with every frame of the call.
    void postPart(const std::shared_ptr<AppendCall> &call, QByteArray part);
    void postAbandon(const std::shared_ptr<AppendCall> &call);
    BoxWrite postAppend(quint64 seq, std::shared_ptr<AppendCall> call, QByteArray lastPart,
                        std::vector<QueuedFrame> frames, bool allNew, const char *failureLog);

    void drain();
    void rollback(PendingCall &call);
    void rollbackClear(PendingCall &call);
    // Hands the pre-call state of a key to the first later pending call that touched it.
    void passPrevious(const BoxKey &key, const std::optional<BoxValue> &previous, quint64 previousSeq);

    void detachAll();
    // Empties the index as a clear does; the call remembers what it held, to undo it.
    PendingCall clearIndex();
};

} // namespace kelm
