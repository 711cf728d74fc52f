#pragma once

#include "core/box/boxfile.h"
#include "core/box/boxvalue.h"
#include "core/box/filelock.h"
#include "core/result.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kelm {

struct BoxKeyHash {
    size_t operator()(const BoxKey &key) const noexcept
    {
        return key.isInt() ? std::hash<qint64>{}(key.toInt()) : size_t(qHash(key.toText()));
    }
};

// Where the latest frame of a live key lies in the box file.
struct FrameLoc {
    qint64 offset = 0;
    quint32 length = 0;
};
using FrameMap = std::unordered_map<BoxKey, FrameLoc, BoxKeyHash>;

// One frame of a queued write, in buffer order.
struct QueuedFrame {
    BoxKey key;
    quint32 length;
    bool deletion;
};

// Where live frames lie, before they are put into a FrameMap: what an open read in key order,
// or an append of keys the file has no live frame for. Indexing waits until a write needs it
// (a clear never does), so neither the open nor a put-all of a whole catalogue pays for it.
using UnindexedFrames = std::vector<std::pair<BoxKey, FrameLoc>>;

// One write call whose bytes reach the file in several parts, so the call's buffer never has
// to exist whole. Used only on the writer thread.
struct AppendCall {
    qint64 start = -1; // the file offset where the call's first part went
    qint64 written = 0;
    std::optional<Error> error;
};

// The file side of one open box. After the open it belongs to the store's writer thread:
// only the writer appends, truncates and compacts, and only it knows where live frames lie.
// That is what keeps a failed write from ever sending compaction to the wrong bytes.
class BoxFileState {
public:
    static constexpr qint64 CompactionBufferSize = 64000;
    static constexpr int CompactionMinObsolete = 60;
    static constexpr double CompactionMinRatio = 0.15;

    struct Paths {
        QString box;
        QString compaction;
        QString lock;
    };

    BoxFileState(Paths paths, std::unique_ptr<BoxFile> file, FileLock lock, qint64 writeOffset,
                 FrameMap frames, UnindexedFrames unindexed, int obsolete, BoxFileFactory factory);

    // Appends one call's frames in a single write. On failure the file is truncated back to
    // where it ended before, and nothing here changes. A successful append may compact.
    // `allNew` says that no frame is a deletion and that no key has a live frame yet.
    Result<void> append(const QByteArray &bytes, const std::vector<QueuedFrame> &frames, bool allNew = false);
    // The same call in parts: appendPart for each part in order, then finishAppend with every
    // frame of the call (or abandonAppend, which cuts the file back to where the call began).
    // After a failed part the later parts write nothing and finishAppend reports the failure.
    void appendPart(AppendCall &call, const QByteArray &bytes);
    Result<void> finishAppend(AppendCall &call, const std::vector<QueuedFrame> &frames, bool allNew);
    void abandonAppend(AppendCall &call);
    Result<void> clear();
    Result<void> compact();
    // Puts a file of exactly these frames (keys new, ascending) in place of the box file, in
    // one rename. On failure the box file and everything here stay as they were.
    Result<void> replace(const std::vector<QByteArray> &parts, const std::vector<QueuedFrame> &frames);
    // Closes the box file and releases and deletes the lock file.
    void close();

    int obsoleteCount() const { return m_obsolete.load(std::memory_order_relaxed); }
    const Paths &paths() const { return m_paths; }

private:
    bool shouldCompact() const;
    void indexFrames();
    qsizetype liveCount() const { return qsizetype(m_frames.size() + m_unindexed.size()); }
    Result<void> copyLiveFrames(BoxFile &out, std::vector<FrameLoc *> &live);
    // Syncs and closes the written compaction file and renames it onto the box file, which is
    // open again afterwards. `what` names the operation in errors.
    Result<void> takeCompactionFile(BoxFile &out, const QString &what);

    Paths m_paths;
    std::unique_ptr<BoxFile> m_file;
    FileLock m_lock;
    qint64 m_writeOffset;
    FrameMap m_frames;
    UnindexedFrames m_unindexed; // live too; not in m_frames yet
    std::atomic<int> m_obsolete;
    BoxFileFactory m_factory;
    // Set when the box file could not be reopened after a compaction; every later write fails.
    std::optional<Error> m_broken;
};

} // namespace kelm
