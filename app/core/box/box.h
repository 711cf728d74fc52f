#pragma once

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace kelm {

class BoxStore;
class BoxFile;
struct BoxEntry;

// The values of a box as they were at one moment, in key order, to be read on any thread: the
// box copies its index before it next changes while a snapshot holds it, so taking one costs
// nothing. The values are the box's own (a record is shared, not copied).
class BoxSnapshot {
public:
    BoxSnapshot() = default;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    const BoxValue &valueAt(qsizetype position) const;

private:
    friend class Box;
    explicit BoxSnapshot(std::shared_ptr<const std::vector<BoxEntry>> entries) : m_entries(std::move(entries)) {}
    std::shared_ptr<const std::vector<BoxEntry>> m_entries;
};

// Completion of a write that was queued on the box's file; the in-memory index already holds
// the new values when the call returns. Await it with QCoro (co_await) or ignore it.
using BoxWrite = QFuture<Result<void>>;

// Values with the frames an addAll would write for them, made ahead (Box::encodeInBackground).
struct BoxEncodedValues {
    std::vector<BoxValue> values;
    qint64 firstKey = 0;           // the key of the first value; the others follow it
    std::vector<QByteArray> parts; // the frames, in parts of about a megabyte
    std::vector<quint32> lengths;  // each value's frame length
    std::optional<Error> error;    // a value that cannot be stored
};

// The frames a put-all of some entries writes, made ahead on a worker thread.
struct BoxEncodedFrames {
    std::vector<QByteArray> parts; // in parts of about a megabyte
    std::vector<quint32> lengths;  // each entry's frame length
    std::optional<Error> error;    // an entry that cannot be stored
};

// One open box: an in-memory key index served synchronously, backed by an append-only file.
// All calls are made from the thread that opened the box (the UI thread).
class Box {
public:
    ~Box();
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    const QString &name() const { return m_name; } // lower-case
    bool isOpen() const;

    // Reads are served from memory. Like every other operation, they fail on a closed box
    // with "Box has already been closed.".
    Result<int> length() const;
    Result<bool> containsKey(const BoxKey &key) const;
    Result<BoxValue> get(const BoxKey &key, const BoxValue &fallback = {}) const;
    // The value at that position of the key order; null beyond the last position.
    Result<BoxValue> getAt(int position) const;
    Result<std::vector<BoxKey>> keys() const;
    Result<std::vector<BoxValue>> values() const;
    Result<std::vector<std::pair<BoxKey, BoxValue>>> toMap() const;
    // The values as they are now, for a worker to read while this box goes on changing.
    Result<BoxSnapshot> snapshot() const;

    BoxWrite put(const BoxKey &key, BoxValue value);
    BoxWrite putAll(std::vector<std::pair<BoxKey, BoxValue>> entries);
    // The new integer keys are known at once (auto-increment); the future says when written.
    std::pair<std::vector<qint64>, BoxWrite> addAll(std::vector<BoxValue> values);
    std::pair<qint64, BoxWrite> add(BoxValue value);
    // Encodes, on a worker thread of the store, the frames that an addAll of `values` whose first
    // key is `firstKey` writes (0 after a clear). Only the values and the store's adapters are
    // read there: the values must not change until the future resolves. Fails on a closed box.
    QFuture<BoxEncodedValues> encodeInBackground(std::vector<BoxValue> values, qint64 firstKey) const;
    // Encodes, on a worker thread of the store, the frames that a putAll of `entries` writes.
    // Only the entries and the store's adapters are read there: the entries must not change
    // until the future resolves (then they go to putAll below). Fails on a closed box.
    QFuture<BoxEncodedFrames> encodeInBackground(std::shared_ptr<const std::vector<std::pair<BoxKey, BoxValue>>> entries) const;
    // putAll of entries whose frames were encoded ahead: the calling thread only indexes them
    // and queues the bytes. When they did not encode, this is a plain putAll.
    BoxWrite putAll(std::vector<std::pair<BoxKey, BoxValue>> entries, BoxEncodedFrames frames);
    // addAll of values encoded ahead, one append like addAll. When they were encoded for other
    // keys than the next ones, or did not encode, this is a plain addAll of the values.
    std::pair<std::vector<qint64>, BoxWrite> addAll(BoxEncodedValues encoded);
    // Every entry replaced by `values` under the keys 0, 1, 2 ...: in memory at once, on disk in
    // one step (the new frames are written whole beside the box file, which they then replace),
    // so whatever befalls the process meanwhile, the next open finds either every old entry or
    // every new one. A failed write brings the old entries back in memory too.
    BoxWrite replaceAll(std::vector<BoxValue> values);
    // The same with values encoded ahead (encodeInBackground with the first key 0).
    BoxWrite replaceAll(BoxEncodedValues encoded);
    BoxWrite remove(const BoxKey &key);
    // Empties the box and truncates its file; resolves to the number of removed entries.
    QFuture<Result<int>> clear();
    // Waits for queued writes, closes the files and deletes the lock file.
    Result<void> close();

    // Blocks until every queued write of this box has reached its file.
    void waitForWrites() const;

    // Calls onChange with the keys whose values changed, right after a put, delete or clear
    // changed them in memory, and after a failed write was undone; whoever made the call. Ends
    // with `context`.
    void watch(QObject *context, std::function<void(const std::vector<BoxKey> &keys)> onChange);

    // Diagnostics for tests and benchmarks.
    int obsoleteFrameCount() const;
    qint64 autoIncrement() const;

private:
    friend class BoxStore;
    Box(BoxStore *store, QString name);
    BoxWrite putEntries(std::vector<std::pair<BoxKey, BoxValue>> entries, BoxEncodedFrames *encoded);
    struct Private;
    BoxStore *m_store;
    QString m_name;
    std::unique_ptr<Private> d;
};

} // namespace kelm
