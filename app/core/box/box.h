#pragma once

#include "core/box/boxvalue.h"
#include "core/result.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <vector>

namespace kelm {

class BoxStore;
class BoxFile;

// Completion of a write that was queued on the box's file; the in-memory index already holds
// the new values when the call returns. Await it with QCoro (co_await) or ignore it.
using BoxWrite = QFuture<Result<void>>;

// One open box: an in-memory key index served synchronously, backed by an append-only file.
// All calls are made from the thread that opened the box (the UI thread).
class Box {
public:
    ~Box();
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    const QString &name() const { return m_name; } // lower-case
    bool isOpen() const;

    int length() const;
    bool containsKey(const BoxKey &key) const;
    BoxValue get(const BoxKey &key, const BoxValue &fallback = {}) const;
    BoxValue getAt(int position) const;
    std::vector<BoxKey> keys() const;
    std::vector<BoxValue> values() const;
    std::vector<std::pair<BoxKey, BoxValue>> toMap() const;

    BoxWrite put(const BoxKey &key, BoxValue value);
    BoxWrite putAll(std::vector<std::pair<BoxKey, BoxValue>> entries);
    // The new integer keys are known at once (auto-increment); the future says when written.
    std::pair<std::vector<qint64>, BoxWrite> addAll(std::vector<BoxValue> values);
    std::pair<qint64, BoxWrite> add(BoxValue value);
    BoxWrite remove(const BoxKey &key);
    // Empties the box and truncates its file; resolves to the number of removed entries.
    QFuture<Result<int>> clear();
    // Waits for queued writes, closes the files and deletes the lock file.
    Result<void> close();

    // Blocks until every queued write of this box has reached its file.
    void waitForWrites() const;

    // Diagnostics for tests and benchmarks.
    int obsoleteFrameCount() const;
    qint64 autoIncrement() const;

private:
    friend class BoxStore;
    Box(BoxStore *store, QString name);
    struct Private;
    BoxStore *m_store;
    QString m_name;
    std::unique_ptr<Private> d;
};

} // namespace kelm
