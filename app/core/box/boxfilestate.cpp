/*
 * Keeps the on-disk side of one box: an append-only file, the place of each key's live frame in
 * it, and the number of frames no longer in use. Writes go through appendPart and then
 * finishAppend, which alone moves the write offset and the frame index, so an append that fails
 * halfway leaves both as they were. Compaction and whole replacement write a second file and share
 * takeCompactionFile to swap it in; only after that do they give the frames new offsets. If the
 * box file cannot be reopened after a swap, m_broken holds the error that later writes return.
 */
#include "core/box/boxfilestate.h"

#include "core/logging.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelm {

namespace {

// A rename is durable once the folder that holds the name is on disk too.
void syncFolderOf(const QString &path)
{
#ifndef Q_OS_WIN
    // The slash is kept: "/data/a.box" gives "/data/". A path without a slash gives an empty name,
    // open fails and nothing is synced. Errors are ignored because the rename has already
    // happened.
    const QByteArray folder = QFile::encodeName(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace

// The file must already be open, as the only open call on it here is the reopening after a swap.
// The factory is kept to make the file that compact and replace write.
BoxFileState::BoxFileState(Paths paths, std::unique_ptr<BoxFile> file, FileLock lock, qint64 writeOffset,
                           FrameMap frames, UnindexedFrames unindexed, int obsolete, BoxFileFactory factory)
    : m_paths(std::move(paths)), m_file(std::move(file)), m_lock(std::move(lock)),
      m_writeOffset(writeOffset), m_frames(std::move(frames)), m_unindexed(std::move(unindexed)),
      m_obsolete(obsolete), m_factory(std::move(factory))
{
}

// Moves the frames that wait in the list into the map. It must run before code that looks a key up
// or walks m_frames, or the waiting frames would be missed.
void BoxFileState::indexFrames()
{
    if (m_unindexed.empty())
        return;
    m_frames.reserve(m_frames.size() + m_unindexed.size());
    for (auto &[key, loc] : m_unindexed)
        m_frames.insert_or_assign(std::move(key), loc);
    // Swapping with an empty list also gives its memory back, which clear() would keep.
    UnindexedFrames().swap(m_unindexed);
}

Result<void> BoxFileState::append(const QByteArray &bytes, const std::vector<QueuedFrame> &frames, bool allNew)
{
    AppendCall call;
    appendPart(call, bytes);
    return finishAppend(call, frames, allNew);
}

void BoxFileState::appendPart(AppendCall &call, const QByteArray &bytes)
{
    // After one failure the later parts are skipped, so finishAppend returns the first error and
    // nothing lands after the cut.
    if (call.error)
        return;
    if (m_broken) {
        call.error = *m_broken;
        return;
    }
    if (!m_file) {
        call.error = makeError(QStringLiteral("Box has already been closed."));
        return;
    }
    // The start is fixed by the first part. Parts of 10 and 5 bytes at write offset 100 go to 100
    // and 110, while m_writeOffset stays 100 until finishAppend.
    if (call.start < 0)
        call.start = m_writeOffset;
    if (Result<void> written = m_file->writeAt(call.start + call.written, bytes.constData(), bytes.size()); !written) {
        call.error = written.error();
        abandonAppend(call);
        return;
    }
    call.written += bytes.size();
}

void BoxFileState::abandonAppend(AppendCall &call)
{
    // A partial write must not stay: the next open would see a torn frame, and the next append
    // would land after it. Cut the file back to where this call began.
    if (call.start < 0 || !m_file)
        return;
    if (Result<void> cut = m_file->truncate(call.start); !cut)
        qCWarning(lcCore) << "❌ Box: impossible de revenir à l'état avant l'écriture:" << cut.errorMessage();
}

Result<void> BoxFileState::finishAppend(AppendCall &call, const std::vector<QueuedFrame> &frames, bool allNew)
{
    if (call.error)
        return *call.error;
    if (call.start < 0) // a call without bytes
        return {};

    // Offsets come from the frame lengths, which must therefore add up to the bytes written, in
    // the same order. From start 100, lengths 20 and 30 give offsets 100 and 120 and a new write
    // offset of 150.
    qint64 offset = call.start;
    int obsolete = m_obsolete.load(std::memory_order_relaxed);
    if (allNew && m_frames.empty() && m_unindexed.empty()) {
        // An empty file takes new keys only: the frames wait for an index until a write needs one.
        m_unindexed.reserve(m_unindexed.size() + frames.size());
        for (const QueuedFrame &f : frames) {
            m_unindexed.emplace_back(f.key, FrameLoc{offset, f.length});
            offset += f.length;
        }
    } else {
        // Whether a frame makes an older one obsolete can only be told with every earlier key in
        // the map.
        indexFrames();
        for (const QueuedFrame &f : frames) {
            // A deletion drops the key and counts its old frame as obsolete; deleting an unknown
            // key counts nothing. The deletion frame still takes up room, so the offset moves on
            // in both cases.
            if (f.deletion) {
                if (m_frames.erase(f.key) > 0)
                    ++obsolete;
            } else {
                auto [it, inserted] = m_frames.try_emplace(f.key, FrameLoc{offset, f.length});
                if (!inserted) {
                    it->second = FrameLoc{offset, f.length};
                    ++obsolete;
                }
            }
            offset += f.length;
        }
    }
    m_writeOffset = offset;
    m_obsolete.store(obsolete, std::memory_order_relaxed);

    // Comes last because compact works from the index and offsets just updated.
    if (shouldCompact()) {
        // The write itself succeeded; a failed compaction only leaves the file longer.
        if (Result<void> compacted = compact(); !compacted)
            qCWarning(lcCore) << "❌ Box: compactage impossible:" << compacted.errorMessage();
    }
    return {};
}

bool BoxFileState::shouldCompact() const
{
    // The minimum count keeps a small box from being rewritten after a few changes, however high
    // its ratio. Both limits must be exceeded, not just reached.
    const int obsolete = obsoleteCount();
    if (obsolete <= CompactionMinObsolete)
        return false;
    // With no live entry left the ratio is unbounded.
    return liveCount() == 0 || double(obsolete) / double(liveCount()) > CompactionMinRatio;
}

Result<void> BoxFileState::clear()
{
    if (m_broken)
        return *m_broken;
    if (!m_file)
        return makeError(QStringLiteral("Box has already been closed."));
    // The file is cut first: if that fails, the index still matches the frames on disk.
    if (Result<void> cut = m_file->truncate(0); !cut)
        return cut;
    m_writeOffset = 0;
    m_frames.clear();
    UnindexedFrames().swap(m_unindexed);
    m_obsolete.store(0, std::memory_order_relaxed);
    return {};
}

// Copies the frames in the order given, gathering them in a block so that small frames do not each
// cost a write. It changes no offset in memory.
Result<void> BoxFileState::copyLiveFrames(BoxFile &out, std::vector<FrameLoc *> &live)
{
    QByteArray readBuffer(CompactionBufferSize, Qt::Uninitialized);
    QByteArray block;
    block.reserve(CompactionBufferSize * 2);
    qint64 outOffset = 0;
    // Writes all but the last `keep` bytes of the block and moves those to its front.
    auto flush = [&](qint64 keep) -> Result<void> {
        const qint64 n = block.size() - keep;
        if (n <= 0)
            return {};
        if (Result<void> w = out.writeAt(outOffset, block.constData(), n); !w)
            return w;
        outOffset += n;
        block.remove(0, n);
        return {};
    };

    for (const FrameLoc *loc : live) {
        qint64 at = loc->offset;
        qint64 left = loc->length;
        while (left > 0) {
            Result<qint64> n = m_file->readAt(at, readBuffer.data(), std::min(left, CompactionBufferSize));
            if (!n)
                return n.error();
            // The index says more bytes belong to this frame, so an early end is an error; without
            // this check the loop would never finish.
            if (*n == 0)
                return makeError(QStringLiteral("Could not compact box: Unexpected EOF."));
            block.append(readBuffer.constData(), *n);
            at += *n;
            left -= *n;
            // Writes whole multiples of the buffer size and keeps the rest. If the size were 100,
            // a block of 130 would write 100 and keep 30. The block thus stays below twice the
            // buffer size, which is what was reserved.
            if (block.size() >= CompactionBufferSize)
                if (Result<void> w = flush(block.size() % CompactionBufferSize); !w)
                    return w;
        }
    }
    return flush(0);
}

Result<void> BoxFileState::compact()
{
    if (m_broken)
        return *m_broken;
    if (!m_file || obsoleteCount() == 0)
        return {};

    indexFrames();
    // These point into m_frames, which must not gain or lose entries until the new offsets are
    // stored through them below.
    std::vector<FrameLoc *> live;
    live.reserve(m_frames.size());
    for (auto &[key, loc] : m_frames)
        live.push_back(&loc);
    // In file order the reads only move forward, and the frames keep their relative order in the
    // new file.
    std::sort(live.begin(), live.end(), [](const FrameLoc *a, const FrameLoc *b) { return a->offset < b->offset; });

    std::unique_ptr<BoxFile> out = m_factory();
    if (Result<void> opened = out->open(m_paths.compaction, true); !opened)
        return opened;
    if (Result<void> copied = copyLiveFrames(*out, live); !copied) {
        out->close();
        QFile::remove(m_paths.compaction);
        return copied;
    }
    if (Result<void> swapped = takeCompactionFile(*out, QStringLiteral("compact")); !swapped)
        return swapped;

    // Done only after the swap, since until then the old offsets are the right ones. Live frames
    // at 0 (length 10) and 30 (length 5) move to 0 and 10, and the next write goes to 15.
    qint64 offset = 0;
    for (FrameLoc *loc : live) {
        loc->offset = offset;
        offset += loc->length;
    }
    m_writeOffset = offset;
    m_obsolete.store(0, std::memory_order_relaxed);
    return {};
}

// On success m_file is open on the new file while the offsets still describe the old one, so the
// caller must reset them at once. On an error that does not set m_broken, the old file and its
// offsets still go together.
Result<void> BoxFileState::takeCompactionFile(BoxFile &out, const QString &what)
{
    // On disk before the rename makes it the box file: a power cut then leaves either file whole.
    const Result<void> synced = out.sync();
    out.close();
    if (!synced) {
        QFile::remove(m_paths.compaction);
        return synced;
    }
    m_file->close();
    const bool renamed = std::rename(QFile::encodeName(m_paths.compaction).constData(),
                                     QFile::encodeName(m_paths.box).constData())
        == 0;
    if (renamed)
        syncFolderOf(m_paths.box);
    // Reopen in either case: after a failed rename the old box file is still whole.
    if (Result<void> reopened = m_file->open(m_paths.box, false); !reopened) {
        m_broken = makeError(QStringLiteral("Box file lost after %1: %2").arg(what, reopened.errorMessage()));
        return *m_broken;
    }
    if (!renamed) {
        QFile::remove(m_paths.compaction);
        return makeError(QStringLiteral("Could not %1 box: cannot replace %2.").arg(what, m_paths.box));
    }
    return {};
}

// The parts joined together must be exactly the given frames, in order. The frames are taken as
// puts with distinct keys: deletion marks are not looked at. A failure before the swap leaves the
// index untouched.
Result<void> BoxFileState::replace(const std::vector<QByteArray> &parts, const std::vector<QueuedFrame> &frames)
{
    if (m_broken)
        return *m_broken;
    if (!m_file)
        return makeError(QStringLiteral("Box has already been closed."));
    // The new frames are written whole beside the box file, which the rename then replaces:
    // until that one step the box file keeps every old frame.
    std::unique_ptr<BoxFile> out = m_factory();
    if (Result<void> opened = out->open(m_paths.compaction, true); !opened)
        return opened;
    qint64 offset = 0;
    for (const QByteArray &part : parts) {
        if (Result<void> written = out->writeAt(offset, part.constData(), part.size()); !written) {
            out->close();
            QFile::remove(m_paths.compaction);
            return written;
        }
        offset += part.size();
    }
    if (Result<void> swapped = takeCompactionFile(*out, QStringLiteral("replace")); !swapped)
        return swapped;

    m_frames.clear();
    UnindexedFrames fresh;
    fresh.reserve(frames.size());
    offset = 0;
    for (const QueuedFrame &f : frames) {
        fresh.emplace_back(f.key, FrameLoc{offset, f.length});
        offset += f.length;
    }
    m_unindexed = std::move(fresh);
    m_writeOffset = offset;
    m_obsolete.store(0, std::memory_order_relaxed);
    return {};
}

// A second call does nothing. The box file is closed before the lock is given up, so another
// process cannot get the lock while this one still has the file open.
void BoxFileState::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    if (m_lock.isHeld()) {
        // Delete while still holding the lock, so no other process can take a lock on the
        // file that is about to disappear.
        QFile::remove(m_paths.lock);
        m_lock.release();
    }
}

} // namespace kelm
