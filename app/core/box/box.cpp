/*
 * Keeps a box's entries in memory as a vector sorted by key, while a writer thread brings the file
 * up to date. A write is checked and encoded first; then it changes the index, leaves undo data in
 * a pending call with a sequence number, queues the file work and returns a future. The writer
 * reports each outcome through a shared queue. drain applies the outcomes on the box's side,
 * dropping the undo data of a written call and rolling back a failed one. Until then the index can
 * be ahead of the disk.
 */
#include "core/box/box.h"

#include "core/box/boxattachment.h"
#include "core/box/boxframe.h"
#include "core/box/boxprivate.h"
#include "core/box/boxvaluewriter.h"
#include "core/box/boxwriter.h"
#include "core/concurrency/parallelchunks.h"
#include "core/logging.h"

#include <QPromise>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace kelm {

namespace {

const QString &closedMessage()
{
    static const QString text = QStringLiteral("Box has already been closed.");
    return text;
}

// For calls decided at once: a refusal, or a write with nothing to do, gets a finished future
// without going through the writer.
template <typename T>
QFuture<Result<T>> ready(Result<T> result)
{
    return QtFuture::makeReadyFuture(std::move(result));
}

// The writer thread must always answer a call, so that no future is left unfinished.
template <typename F>
Result<void> guarded(F &&work)
{
    try {
        return work();
    } catch (const std::exception &e) {
        return makeError(QStringLiteral("Box write failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return makeError(QStringLiteral("Box write failed."));
    }
}

// A put-all's frames go to the file in parts of about this size.
constexpr qsizetype PartBytes = 1 << 20;

// The frames of one range of values, in parts of about PartBytes.
struct EncodedRange {
    // A part ends after a whole frame. lengths has one number per entry, in entry order. When
    // error is set, both may stop part-way through the range and must not be used.
    std::vector<QByteArray> parts;
    std::vector<quint32> lengths;
    std::optional<Error> error;
};

// The frames of the entries in `range`, in parts of about PartBytes; `entryAt(i)` gives the
// key and the value of entry i.
template <typename EntryAt>
EncodedRange encodeFrames(const AdapterRegistry *registry, ChunkRange range, qsizetype total, EntryAt entryAt)
{
    EncodedRange out;
    try {
        out.lengths.reserve(range.end - range.begin);
        QByteArray buffer;
        // A quarter more than the limit, because the size is tested after a frame was added. With
        // a limit of 1048576 bytes and 1310720 reserved, a last frame of up to 262144 bytes fits
        // without the buffer growing.
        buffer.reserve(PartBytes + PartBytes / 4);
        for (qsizetype i = range.begin; i < range.end; ++i) {
            const auto [key, value] = entryAt(i);
            Result<quint32> length = appendFrame(buffer, registry, key, value);
            if (!length) {
                out.error = length.error();
                return out;
            }
            out.lengths.push_back(*length);
            if (buffer.size() >= PartBytes) {
                out.parts.push_back(std::move(buffer));
                buffer = QByteArray();
                buffer.reserve(PartBytes + PartBytes / 4);
            }
        }
        if (!buffer.isEmpty())
            out.parts.push_back(std::move(buffer));
    } catch (const std::bad_alloc &) {
        // The message gives the size of the whole call, not of this range.
        out.error = makeError(QStringLiteral("Not enough memory to write %1 entries.").arg(total));
    } catch (const std::exception &e) {
        out.error = makeError(QString::fromLocal8Bit(e.what()));
    }
    return out;
}

// The key of a value follows from its position in the whole vector, not in the range, so ranges
// can be encoded apart. With firstKey 100, a range that begins at 4096 starts with key 4196.
EncodedRange encodeRange(const AdapterRegistry *registry, const std::vector<BoxValue> &values, ChunkRange range,
                         qint64 firstKey)
{
    return encodeFrames(registry, range, qsizetype(values.size()), [&](qsizetype i) {
        return std::pair<BoxKey, const BoxValue *>(BoxKey(firstKey + i), &values[i]);
    });
}

EncodedRange encodeEntryRange(const AdapterRegistry *registry, const std::vector<std::pair<BoxKey, BoxValue>> &entries,
                              ChunkRange range)
{
    // The key goes by reference because it lives in entries; encodeRange has to make its keys and
    // passes them by value.
    return encodeFrames(registry, range, qsizetype(entries.size()), [&](qsizetype i) {
        return std::pair<const BoxKey &, const BoxValue *>(entries[i].first, &entries[i].second);
    });
}

// Runs on a worker thread: reads only the values and the adapters. A whole catalogue is
// encoded in consecutive ranges on every core; the parts follow each other in key order.
BoxEncodedValues encodeValues(const AdapterRegistry *registry, std::vector<BoxValue> values, qint64 firstKey)
{
    BoxEncodedValues out;
    out.firstKey = firstKey;
    const std::vector<ChunkRange> ranges = chunkRanges(qsizetype(values.size()), 4096);
    std::vector<EncodedRange> encoded(ranges.size());
    // Each chunk fills its own slot of encoded, which has its full size already, so the chunks
    // need no lock and may finish in any order.
    runChunks(ranges, [&](ChunkRange range, size_t chunk) {
        encoded[chunk] = encodeRange(registry, values, range, firstKey);
    });
    try {
        out.lengths.reserve(values.size());
        // Joined in range order, which keeps the frames in key order. If several ranges failed,
        // the error of the one with the lowest keys is kept.
        for (EncodedRange &range : encoded) {
            if (range.error) {
                out.error = std::move(range.error);
                break;
            }
            out.lengths.insert(out.lengths.end(), range.lengths.begin(), range.lengths.end());
            for (QByteArray &part : range.parts)
                out.parts.push_back(std::move(part));
        }
    } catch (const std::bad_alloc &) {
        out.error = makeError(QStringLiteral("Not enough memory to write %1 entries.").arg(values.size()));
    }
    // A half-encoded result is worse than none, so parts and lengths are emptied. The values are
    // still handed back below, and addAll can encode them again.
    if (out.error) {
        out.parts.clear();
        out.lengths.clear();
    }
    out.values = std::move(values);
    return out;
}

// Text keys are quoted in messages, so that the text "5" can be told from the integer 5.
QString describeKey(const BoxKey &key)
{
    return key.isInt() ? QString::number(key.toInt()) : QLatin1Char('"') + key.toText() + QLatin1Char('"');
}

} // namespace

// ---- completions ---------------------------------------------------------------------

void BoxCompletions::push(Item item)
{
    // Called on the writer thread. The lock covers the posting too, so setReceiver can't swap the
    // context while a call to the old one is being queued.
    std::lock_guard lock(m_mutex);
    m_items.push_back(item);
    if (m_context) {
        // Queued to the box's thread; dropped by Qt if the context is gone by then.
        QMetaObject::invokeMethod(m_context, m_onItem, Qt::QueuedConnection);
    }
}

std::deque<BoxCompletions::Item> BoxCompletions::take()
{
    // Takes everything at once. A wake-up queued for a later item may therefore find the queue
    // empty, which is normal.
    std::lock_guard lock(m_mutex);
    return std::exchange(m_items, {});
}

void BoxCompletions::setReceiver(QObject *context, std::function<void()> onItem)
{
    std::lock_guard lock(m_mutex);
    m_context = context;
    m_onItem = std::move(onItem);
}

// ---- parts of a put-all --------------------------------------------------------------

QByteArray PartPool::take(qsizetype capacity)
{
    // Blocks the encoding thread while MaxInFlight parts are out, until the writer gives one back.
    // This bounds the memory of a large put-all when the disk is slower than the encoding.
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [&] { return m_inFlight < MaxInFlight; });
    if (!m_free.empty()) {
        QByteArray part = std::move(m_free.back());
        m_free.pop_back();
        part.resize(0); // keeps its memory
        return part;
    }
    // Allocating needs no shared state, so the lock isn't held during it.
    lock.unlock();
    QByteArray part;
    part.reserve(capacity);
    return part;
}

void PartPool::giveBack(QByteArray part)
{
    {
        std::lock_guard lock(m_mutex);
        --m_inFlight;
        // Spare parts beyond MaxInFlight are freed instead of kept.
        if (m_free.size() < size_t(MaxInFlight))
            m_free.push_back(std::move(part));
    }
    m_returned.notify_all();
}

// ---- private -------------------------------------------------------------------------

Box::Private::~Private()
{
    // The writer's jobs share the completions and can outlive this object. Without a receiver they
    // still push their items, but nothing is posted to a box that is gone.
    if (completions)
        completions->setReceiver(nullptr, {});
}

// Runs the watchers directly, inside the call that changed the box, so they already see the new
// index. Those whose context was destroyed are dropped first.
void Box::Private::notify(const std::vector<BoxKey> &keys)
{
    if (keys.empty())
        return;
    std::erase_if(watchers, [](const Watcher &w) { return !w.context; });
    // A copy: a watcher may add another one.
    const std::vector<Watcher> current = watchers;
    // Tested again, since an earlier watcher in this loop may have destroyed the context of a
    // later one.
    for (const Watcher &w : current)
        if (w.context)
            w.onChange(keys);
}

// A binary search, which relies on the index being sorted by key with each key once. The position
// it returns holds until the next insertion or removal.
qsizetype Box::Private::find(const BoxKey &key) const
{
    const std::vector<Entry> &index = this->index();
    auto it = std::lower_bound(index.begin(), index.end(), key, entryKeyLess);
    if (it == index.end() || !(it->key == key))
        return -1;
    return it - index.begin();
}

// The mark goes up here and isn't lowered when a key is removed or a put is rolled back. After
// keys 0, 1 and 2, removing 2 still makes the next add use 3.
void Box::Private::noteIntKey(const BoxKey &key)
{
    if (key.isInt() && key.toInt() > autoIncrement)
        autoIncrement = key.toInt();
}

// Moves every entry behind the new one, so it suits single keys; applyPuts merges larger numbers
// in one step instead.
void Box::Private::insertSorted(Entry entry)
{
    std::vector<Entry> &index = editIndex();
    auto it = std::lower_bound(index.begin(), index.end(), entry.key, entryKeyLess);
    index.insert(it, std::move(entry));
}

// Changes the index for one put call and notes in call how to undo it. The values are moved out of
// entries, but the keys stay, since putEntries still needs them for the watchers. Returns true
// when no entry replaced a stored one or an earlier one of the same call.
bool Box::Private::applyPuts(std::vector<std::pair<BoxKey, BoxValue>> &entries, PendingCall &call)
{
    const quint64 seq = call.seq;
    std::vector<Undo> &undo = call.undo;
    bool allFresh = true;
    std::vector<Entry> &index = editIndex();

    // A put-all into an empty box with ascending new keys (a catalogue after its clear): the
    // entries become the index as they are.
    if (index.empty() && removedSeq.empty()) {
        // Strictly ascending, so a repeated key also ends this shortcut: two entries with one key
        // would break find.
        bool ascending = true;
        for (size_t i = 1; i < entries.size() && ascending; ++i)
            ascending = entries[i - 1].first < entries[i].first;
        if (ascending) {
            index.reserve(entries.size());
            for (auto &[key, value] : entries) {
                noteIntKey(key);
                BoxAttachment::attach(value, q, key);
                index.push_back({key, std::move(value), seq});
            }
            // No undo list is kept for this case. The seq on each entry shows which ones the call
            // put, and what came before is known: an empty box with no removal waiting.
            call.filledEmptyBox = true;
            return true;
        }
    }
    undo.reserve(undo.size() + entries.size());
    // New keys are collected and merged once at the end, so a put-all of a whole catalogue
    // costs one sort at most instead of one insertion per item. Positions in the index stay
    // valid meanwhile.
    std::vector<Entry> fresh;
    fresh.reserve(entries.size());
    std::unordered_map<BoxKey, size_t, BoxKeyHash> freshPos; // only once fresh keys come unordered
    bool freshAscending = true;

    for (auto &[key, value] : entries) {
        noteIntKey(key);
        Entry *existing = nullptr;
        // The index isn't changed in length during this loop, so a key that is new in this call
        // has to be looked for in fresh as well.
        if (qsizetype pos = find(key); pos >= 0) {
            existing = &index[pos];
        } else if (!fresh.empty() && !(fresh.back().key < key)) {
            // The first key not above the last fresh one: from here a hash map finds repeats. With
            // new keys 1, 2, 2, the second 2 gets here, 1 and 2 are mapped to positions 0 and 1,
            // and the entry at position 1 is replaced.
            if (freshAscending) {
                freshAscending = false;
                for (size_t i = 0; i < fresh.size(); ++i)
                    freshPos.emplace(fresh[i].key, i);
            }
            if (auto it = freshPos.find(key); it != freshPos.end())
                existing = &fresh[it->second];
        } else if (!freshAscending) {
            if (auto it = freshPos.find(key); it != freshPos.end())
                existing = &fresh[it->second];
        }

        if (existing) {
            allFresh = false;
            // When the same record is put again under its key it stays attached; a record that is
            // being replaced has to let go of the box, or it could not be stored elsewhere.
            if (BoxAttachment::record(existing->value) != BoxAttachment::record(value))
                BoxAttachment::detach(existing->value, q, key);
            // The old seq is kept with the old value, so that a rollback also restores which call
            // the value belongs to.
            undo.push_back({key, std::move(existing->value), existing->seq});
            existing->value = std::move(value);
            existing->seq = seq;
            BoxAttachment::attach(existing->value, q, key);
            continue;
        }

        // A key that a waiting call removed has no entry, but its removal mark must survive in the
        // undo data: if this put fails, the key has to count as removed by that call again. 0
        // means there was no such mark.
        quint64 previousSeq = 0;
        if (!removedSeq.empty()) {
            if (auto it = removedSeq.find(key); it != removedSeq.end()) {
                previousSeq = it->second;
                removedSeq.erase(it);
            }
        }
        undo.push_back({key, std::nullopt, previousSeq});
        BoxAttachment::attach(value, q, key);
        if (!freshAscending)
            freshPos.emplace(key, fresh.size());
        fresh.push_back({key, std::move(value), seq});
    }

    if (fresh.empty())
        return allFresh;
    // True if every fresh key lies above the index, as with an index ending at 9 and fresh keys 10
    // and 11. Then appending alone keeps the order.
    const bool appendOnly = freshAscending && (index.empty() || index.back().key < fresh.front().key);
    if (appendOnly && index.empty()) {
        index = std::move(fresh); // a put-all into an empty box: no second copy of the entries
        return allFresh;
    }
    const auto oldSize = qsizetype(index.size());
    index.insert(index.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    if (appendOnly)
        return allFresh;
    if (!freshAscending)
        std::sort(index.begin() + oldSize, index.end(), entryLess);
    // Both halves are sorted by now, so one pass joins them. No key occurs in both, as find would
    // have reported it above.
    std::inplace_merge(index.begin(), index.begin() + oldSize, index.end(), entryLess);
    return allFresh;
}

// Settles the calls the writer has reported so far. Public calls run it before they look at the
// index, so a failure already reported is undone before anyone reads its values. It can call
// watchers, even from a getter.
void Box::Private::drain()
{
    std::deque<BoxCompletions::Item> items = completions ? completions->take() : std::deque<BoxCompletions::Item>{};
    for (const BoxCompletions::Item &item : items) {
        // Writes finish in call order, so the oldest pending call is the one reported.
        auto it = std::find_if(pending.begin(), pending.end(), [&](const PendingCall &c) { return c.seq == item.seq; });
        if (it == pending.end())
            continue;
        // Taken out of pending before the rollback, which treats the calls still waiting there as
        // later ones.
        PendingCall call = std::move(*it);
        pending.erase(it);
        if (item.ok) {
            // The removal is on disk now, so its mark is dropped. A mark with another seq belongs
            // to a later removal of the same key and stays.
            if (!removedSeq.empty()) {
                for (const Undo &u : call.undo)
                    if (auto r = removedSeq.find(u.key); r != removedSeq.end() && r->second == call.seq)
                        removedSeq.erase(r);
            }
        } else if (open) {
            rollback(call);
        }
    }
    // Watchers are told once, after all reported failures are undone, so they don't see a
    // half-restored index. The list is emptied first because a watcher may call the box again.
    if (!undoneKeys.empty())
        notify(std::exchange(undoneKeys, {}));
}

// Builds the undo list that applyPuts skipped for a fill of an empty box, because passPrevious
// needs one entry per key to change. The call's keys are found by seq, in the index or in what
// later calls remember. Each was absent before, hence no value and seq 0.
void Box::Private::materialiseFill(PendingCall &call)
{
    std::vector<Undo> undo;
    for (const Entry &e : index())
        if (e.seq == call.seq)
            undo.push_back({e.key, std::nullopt, 0});
    // Keys the call put that later calls changed again.
    for (const PendingCall &later : pending) {
        if (later.seq <= call.seq)
            continue;
        for (const Undo &u : later.undo)
            if (u.previousSeq == call.seq)
                undo.push_back({u.key, std::nullopt, 0});
        if (later.cleared)
            for (const Entry &e : *later.cleared)
                if (e.seq == call.seq)
                    undo.push_back({e.key, std::nullopt, 0});
    }
    call.undo = std::move(undo);
    call.firstUndo.clear();
    // From here a rollback must follow the undo list, which may soon hold older values, instead of
    // just removing the entries.
    call.filledEmptyBox = false;
}

// Corrects what the next call on this key would fall back to. Say call 5 puts k = 1 where k was
// absent, and call 6 puts k = 2, remembering 1 with seq 5. If 5 fails, 6 must remember "absent"
// instead, so that k disappears should 6 fail too. Only the first later call touching the key is
// changed; those after it build on its value.
void Box::Private::passPrevious(const BoxKey &key, const std::optional<BoxValue> &previous, quint64 previousSeq)
{
    for (PendingCall &later : pending) {
        if (later.filledEmptyBox)
            materialiseFill(later);
        // A clear touches every key, so it is the first later change whatever its saved entries
        // hold. They are kept sorted here, since both the search above and rollbackClear depend on
        // it.
        if (later.cleared) {
            auto &entries = *later.cleared;
            auto it = std::lower_bound(entries.begin(), entries.end(), key, entryKeyLess);
            const bool found = it != entries.end() && it->key == key;
            if (previous) {
                if (found) {
                    it->value = *previous;
                    it->seq = previousSeq;
                } else {
                    entries.insert(it, Entry{key, *previous, previousSeq});
                }
            } else if (found) {
                entries.erase(it);
            }
            return;
        }
        size_t at = later.undo.size();
        if (later.undo.size() > 32) {
            // Built from the back, so for a key written twice the lowest position wins: that is
            // the undo entry with the state before the call. Short lists are searched directly,
            // without the cost of a map.
            if (later.firstUndo.empty())
                for (size_t i = later.undo.size(); i-- > 0;)
                    later.firstUndo[later.undo[i].key] = i;
            if (auto f = later.firstUndo.find(key); f != later.firstUndo.end())
                at = f->second;
        } else {
            for (size_t i = 0; i < later.undo.size(); ++i)
                if (later.undo[i].key == key) {
                    at = i;
                    break;
                }
        }
        if (at < later.undo.size()) {
            later.undo[at].previous = previous;
            later.undo[at].previousSeq = previousSeq;
            return;
        }
    }
}

// Undoes a call that filled an empty box and has no undo list: entries that still carry its seq
// are removed in one pass, and those overwritten since are left alone.
void Box::Private::rollbackFill(PendingCall &call)
{
    // A later call that changed one of these keys first holds this call's value as the one to
    // fall back to; the disk never got it, so the key was absent before.
    for (PendingCall &later : pending) {
        for (Undo &u : later.undo)
            if (u.previousSeq == call.seq) {
                u.previous.reset();
                u.previousSeq = 0;
            }
        if (later.cleared)
            std::erase_if(*later.cleared, [&](const Entry &e) { return e.seq == call.seq; });
    }
    std::erase_if(editIndex(), [&](const Entry &e) {
        if (e.seq != call.seq)
            return false;
        // Keys are collected only for watchers, and drain reports them later.
        if (!watchers.empty())
            undoneKeys.push_back(e.key);
        BoxAttachment::detach(e.value, q, e.key);
        return true;
    });
}

// Brings memory back to the state before a failed call without disturbing later ones. The seq of a
// key tells who changed it last: if it is this call, the key is restored; otherwise just the later
// call's undo data is corrected.
void Box::Private::rollback(PendingCall &call)
{
    if (call.filledEmptyBox) {
        rollbackFill(call);
        return;
    }
    if (!watchers.empty()) {
        if (call.cleared)
            for (const Entry &e : *call.cleared)
                undoneKeys.push_back(e.key);
        for (const Undo &u : call.undo)
            undoneKeys.push_back(u.key);
    }
    if (call.cleared) {
        rollbackClear(call);
        return;
    }
    // Keys this call had added are removed in one pass at the end: a failed put-all of a
    // whole catalogue must not cost one vector erase per item.
    std::vector<BoxKey> added;
    std::vector<Entry> &index = editIndex();
    // Newest change first, so a key written twice in the call ends at its state before it.
    for (auto u = call.undo.rbegin(); u != call.undo.rend(); ++u) {
        // Example: call 7 puts k = 1, then k = 2, with k absent before. The undo list holds
        // (absent, 0) and (1, 7). Going backwards, k becomes 1 with seq 7, still matches this
        // call, and is then marked for removal.
        const qsizetype pos = find(u->key);
        quint64 current = 0;
        if (pos >= 0)
            current = index[pos].seq;
        else if (auto r = removedSeq.find(u->key); r != removedSeq.end())
            current = r->second;

        if (current != call.seq) {
            // A later call changed the key again and wins; should that one fail too,
            // it must fall back to what the disk holds, not to this call's value.
            passPrevious(u->key, u->previous, u->previousSeq);
            continue;
        }
        if (pos >= 0)
            BoxAttachment::detach(index[pos].value, q, u->key);
        if (u->previous) {
            // The key is stored again, so a removal mark left by this call must go, or a later
            // rollback would take the key for removed.
            removedSeq.erase(u->key);
            BoxAttachment::attach(*u->previous, q, u->key);
            if (pos >= 0) {
                index[pos].value = *u->previous;
                index[pos].seq = u->previousSeq;
            } else {
                insertSorted(Entry{u->key, *u->previous, u->previousSeq});
            }
        } else {
            if (pos >= 0) {
                index[pos].seq = 0; // no longer this call's, whatever comes next
                added.push_back(u->key);
            }
            // Before this call the key was already being removed by an earlier one that is still
            // waiting, so its mark comes back.
            if (u->previousSeq != 0)
                removedSeq[u->key] = u->previousSeq;
            else
                removedSeq.erase(u->key);
        }
    }
    if (added.size() < 16) {
        for (const BoxKey &key : added)
            if (qsizetype pos = find(key); pos >= 0)
                index.erase(index.begin() + pos);
    } else {
        std::unordered_set<BoxKey, BoxKeyHash> doomed(added.begin(), added.end());
        std::erase_if(index, [&](const Entry &e) { return doomed.count(e.key) > 0; });
    }
}

// Puts back the entries a failed clear had set aside. Those whose key was used again since the
// clear stay out of the index, and their old values go to the later call that would need them.
void Box::Private::rollbackClear(PendingCall &call)
{
    std::vector<Entry> restored; // stays sorted: the cleared index was
    std::vector<Entry> &index = editIndex();
    for (Entry &e : *call.cleared) {
        const bool present = find(e.key) >= 0;
        auto r = removedSeq.find(e.key);
        // A removal newer than the clear means the key was put and removed again afterwards;
        // restoring it here would undo that removal.
        if (present || (r != removedSeq.end() && r->second > call.seq)) {
            passPrevious(e.key, e.value, e.seq);
            continue;
        }
        BoxAttachment::attach(e.value, q, e.key);
        restored.push_back(std::move(e));
    }
    const auto oldSize = qsizetype(index.size());
    index.insert(index.end(), std::make_move_iterator(restored.begin()), std::make_move_iterator(restored.end()));
    std::inplace_merge(index.begin(), index.begin() + oldSize, index.end(), entryLess);
    // The clear had reset the counter. The larger value is taken, as adds made since then may have
    // gone further than the old one.
    autoIncrement = std::max(autoIncrement, call.autoIncrementBefore);
}

// Must run while the index still holds the entries: afterwards the records could no longer be
// reached and would still name this box and key.
void Box::Private::detachAll()
{
    for (const Entry &e : index())
        BoxAttachment::detach(e.value, q, e.key);
}

// Moves the whole index into the returned call as its undo data, so clearing copies no values. The
// caller has to put the call into pending and queue the file work under its seq.
Box::Private::PendingCall Box::Private::clearIndex()
{
    detachAll();
    PendingCall call;
    call.seq = nextSeq++;
    call.cleared = std::move(editIndex());
    call.autoIncrementBefore = autoIncrement;
    indexData = std::make_shared<std::vector<Entry>>();
    // The next add raises it by one first, so numbering starts at key 0 again.
    autoIncrement = -1;
    return call;
}

// ---- box -----------------------------------------------------------------------------

Box::Box(BoxStore *store, QString name) : m_store(store), m_name(std::move(name)), d(std::make_unique<Private>())
{
    // The private part needs the box itself to attach records to it.
    d->q = this;
}

// Closing waits for the queued writes, so destroying an open box can block. The result is dropped,
// as nobody could receive it.
Box::~Box()
{
    if (d->open)
        (void)close();
}

bool Box::isOpen() const
{
    return d->open;
}

Result<int> Box::length() const
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    return int(d->index().size());
}

// A key stored with an empty value counts as contained.
Result<bool> Box::containsKey(const BoxKey &key) const
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    return d->find(key) >= 0;
}

// The fallback stands for a missing key alone; a stored empty value is returned as it is.
Result<BoxValue> Box::get(const BoxKey &key, const BoxValue &fallback) const
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    const qsizetype pos = d->find(key);
    return pos >= 0 ? d->index()[pos].value : fallback;
}

// Positions follow key order and shift when a lower key is added or removed. One outside the box
// gives a default value, not an error.
Result<BoxValue> Box::getAt(int position) const
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    if (position < 0 || size_t(position) >= d->index().size())
        return BoxValue();
    return d->index()[position].value;
}

// In ascending key order. values and toMap use the same order, so position i means the same entry
// in all of them while the box is unchanged.
Result<std::vector<BoxKey>> Box::keys() const
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    std::vector<BoxKey> out;
    out.reserve(d->index().size());
    for (const auto &e : d->index())
        out.push_back(e.key);
    return out;
}

Result<std::vector<BoxValue>> Box::values() const
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    std::vector<BoxValue> out;
    out.reserve(d->index().size());
    for (const auto &e : d->index())
        out.push_back(e.value);
    return out;
}

Result<std::vector<std::pair<BoxKey, BoxValue>>> Box::toMap() const
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    std::vector<std::pair<BoxKey, BoxValue>> out;
    out.reserve(d->index().size());
    for (const auto &e : d->index())
        out.emplace_back(e.key, e.value);
    return out;
}

// Shares the entry vector instead of copying it, so it is cheap even for a large box.
Result<BoxSnapshot> Box::snapshot() const
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    return BoxSnapshot(d->indexData);
}

qsizetype BoxSnapshot::size() const
{
    return m_entries ? qsizetype(m_entries->size()) : 0;
}

// Not checked: position must be from 0 to size() - 1, and a snapshot without entries has no valid
// position.
const BoxValue &BoxSnapshot::valueAt(qsizetype position) const
{
    return (*m_entries)[size_t(position)].value;
}

// Queues one part of a call whose end isn't queued yet. All parts share the AppendCall, so an
// error set by one of them is there for the job that finishes the call.
void Box::Private::postPart(const std::shared_ptr<AppendCall> &call, QByteArray part)
{
    parts->sent();
    writer->post(writerTag(), [file = file, call, pool = parts, part = std::move(part)]() mutable {
        try {
            file->appendPart(*call, part);
        } catch (const std::exception &e) {
            call->error = makeError(QStringLiteral("Box write failed: %1").arg(QString::fromLocal8Bit(e.what())));
            // Part of the call may be in the file already, so the append is given up as a whole.
            file->abandonAppend(*call);
        }
        // Outside the try block, so a failed part comes back as well; otherwise PartPool::take
        // could wait forever.
        pool->giveBack(std::move(part));
    });
}

// Queued under the same tag as the parts, since it may not overtake them.
void Box::Private::postAbandon(const std::shared_ptr<AppendCall> &call)
{
    writer->post(writerTag(), [file = file, call] { file->abandonAppend(*call); });
}

// Queues the last job of a call, which writes the remaining bytes and completes the append.
// lastPart can be empty, when the last frame had just filled a part. failureLog is kept as a bare
// pointer until the job runs, so it must be a literal.
BoxWrite Box::Private::postAppend(quint64 seq, std::shared_ptr<AppendCall> call, QByteArray lastPart,
                                  std::vector<QueuedFrame> frames, bool allNew, const char *failureLog)
{
    auto promise = std::make_shared<QPromise<Result<void>>>();
    promise->start();
    BoxWrite future = promise->future();
    writer->post(writerTag(), [file = file, completions = completions, seq, call = std::move(call),
                               lastPart = std::move(lastPart), frames = std::move(frames), allNew, promise,
                               failureLog]() mutable {
        Result<void> result = guarded([&] {
            file->appendPart(*call, lastPart);
            return file->finishAppend(*call, frames, allNew);
        });
        if (!result)
            qCWarning(lcCore) << failureLog << result.errorMessage();
        // Pushed before the future finishes: whoever waits for the future and then reads the box
        // finds the outcome in drain. The result is read here because the next line moves it away.
        completions->push({seq, result.ok()});
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

BoxWrite Box::put(const BoxKey &key, BoxValue value)
{
    std::vector<std::pair<BoxKey, BoxValue>> entries;
    entries.emplace_back(key, std::move(value));
    return putAll(std::move(entries));
}

BoxWrite Box::putAll(std::vector<std::pair<BoxKey, BoxValue>> entries)
{
    return putEntries(std::move(entries), nullptr);
}

// The common path of the puts, with frames encoded ahead or, when encoded is null, encoded here.
// Nothing up to the taking of the sequence number changes the index, and addAll relies on this to
// recognise a refusal.
BoxWrite Box::putEntries(std::vector<std::pair<BoxKey, BoxValue>> entries, BoxEncodedFrames *encoded)
{
    d->drain();
    if (!d->open)
        return ready(Result<void>(makeError(closedMessage())));
    // Succeeds without using a sequence number.
    if (entries.empty())
        return ready(Result<void>());

    // Everything is checked and encoded before the index changes: a refused call leaves
    // memory and file untouched.
    std::vector<std::pair<const BoxRecord *, size_t>> records; // to find one record under two keys
    if (entries.size() > 1)
        records.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto &[key, value] = entries[i];
        // Frames encoded ahead were only made for valid keys.
        if (!encoded)
            if (Result<void> valid = validateBoxKey(key); !valid)
                return ready(Result<void>(valid.error()));
        const BoxRecord *record = BoxAttachment::record(value);
        if (!record)
            continue;
        // A record may be put again under the key it already has in this box. Under another key or
        // in another box it is refused, because a record knows one box and one key.
        if (record->box() && !(record->box() == this && record->key() == key))
            return ready(Result<void>(makeError(
                QStringLiteral("This record is already stored in box \"%1\" under key %2; store a copy instead.")
                    .arg(record->box()->name(), describeKey(*record->key())))));
        if (entries.size() > 1)
            records.emplace_back(record, i);
    }
    // Sorted rather than hashed: a put-all of a catalogue has a hundred thousand records.
    std::sort(records.begin(), records.end());
    // Equal records are neighbours now, and comparing each with the first of its group is enough.
    // The same record twice under one key passes; the later entry simply replaces the earlier.
    for (size_t i = 1, first = 0; i < records.size(); ++i) {
        if (records[i].first != records[first].first) {
            first = i;
            continue;
        }
        const BoxKey &a = entries[records[first].second].first;
        const BoxKey &b = entries[records[i].second].first;
        if (!(a == b))
            return ready(Result<void>(makeError(
                QStringLiteral("The same record cannot be stored under two keys (%1 and %2); store a copy instead.")
                    .arg(describeKey(a), describeKey(b)))));
    }

    // Frames are encoded into parts of about PartBytes, each sent to the file while the next is
    // encoded: a put-all of a whole catalogue never holds its tens of megabytes at once, and the
    // memory of a written part is reused for a later one.
    auto call = std::make_shared<AppendCall>();
    bool partSent = false;
    QByteArray buffer;
    std::vector<QueuedFrame> frames;
    const auto refuse = [&](Error error) {
        if (partSent)
            d->postAbandon(call); // the parts already written are cut off again
        return ready(Result<void>(std::move(error)));
    };
    if (encoded) {
        // Encoded ahead for exactly these keys (addAll checked): only the sending is left.
        frames.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            frames.push_back({entries[i].first, encoded->lengths[i], false});
        // All parts but the last are sent now. The last one travels with the job that finishes the
        // append.
        for (size_t i = 0; i + 1 < encoded->parts.size(); ++i) {
            d->postPart(call, std::move(encoded->parts[i]));
            partSent = true;
        }
        if (!encoded->parts.empty())
            buffer = std::move(encoded->parts.back());
        encoded->parts.clear();
    } else try {
        // A single put starts with a small buffer, so that it doesn't reserve over a megabyte for
        // one value.
        buffer.reserve(entries.size() > 1 ? PartBytes + PartBytes / 4 : 4096);
        frames.reserve(entries.size());
        for (const auto &[key, value] : entries) {
            Result<quint32> length = appendFrame(buffer, d->registry, key, &value);
            if (!length)
                return refuse(length.error());
            frames.push_back({key, *length, false});
            if (buffer.size() >= PartBytes) {
                d->postPart(call, std::move(buffer));
                partSent = true;
                // May wait here for the writer to return a part.
                buffer = d->parts->take(PartBytes + PartBytes / 4);
            }
        }
    } catch (const std::bad_alloc &) {
        // Nothing changed yet; a call too large for memory is refused like a bad key.
        return refuse(makeError(QStringLiteral("Not enough memory to write %1 entries.").arg(entries.size())));
    }

    Private::PendingCall pending;
    pending.seq = d->nextSeq++;
    // The call has to be in pending before its job can report, and the index must change after the
    // encoding, because applyPuts moves the values out of entries.
    const bool allNew = d->applyPuts(entries, pending);
    const quint64 seq = pending.seq;
    d->pending.push_back(std::move(pending));

    BoxWrite written = d->postAppend(seq, std::move(call), std::move(buffer), std::move(frames), allNew,
                                     "❌ Box: écriture impossible:");
    // Watchers hear of the change in memory, without waiting for the disk. If the write fails,
    // drain calls them again with the keys it restored.
    if (!d->watchers.empty()) {
        std::vector<BoxKey> changed;
        changed.reserve(entries.size());
        for (const auto &entry : entries)
            changed.push_back(entry.first);
        d->notify(changed);
    }
    return written;
}

// Does the costly encoding away from the box's thread and changes nothing in the box. firstKey is
// the caller's forecast: the next free key for addAll, 0 for replaceAll. The records in values
// must not be changed until the future finishes. A refusal hands the values back.
QFuture<BoxEncodedValues> Box::encodeInBackground(std::vector<BoxValue> values, qint64 firstKey) const
{
    if (!d->open || !d->workers) {
        BoxEncodedValues refused;
        refused.values = std::move(values);
        refused.firstKey = firstKey;
        refused.error = makeError(closedMessage());
        return QtFuture::makeReadyFuture(std::move(refused));
    }
    return QtConcurrent::run(d->workers, encodeValues, d->registry, std::move(values), firstKey);
}

// The worker holds a share of the entries, so the caller may drop its own meanwhile. They are
// encoded as one range, by one worker.
QFuture<BoxEncodedFrames> Box::encodeInBackground(
    std::shared_ptr<const std::vector<std::pair<BoxKey, BoxValue>>> entries) const
{
    if (!d->open || !d->workers || !entries) {
        BoxEncodedFrames refused;
        refused.error = makeError(closedMessage());
        return QtFuture::makeReadyFuture(std::move(refused));
    }
    return QtConcurrent::run(d->workers, [registry = d->registry, entries = std::move(entries)] {
        EncodedRange range = encodeEntryRange(registry, *entries, ChunkRange{0, qsizetype(entries->size())});
        return BoxEncodedFrames{std::move(range.parts), std::move(range.lengths), std::move(range.error)};
    });
}

// Just the number of frames is compared, so the caller must pass the frames made from these same
// entries, in this order. Failed or ill-fitting frames are dropped and the entries encoded anew.
BoxWrite Box::putAll(std::vector<std::pair<BoxKey, BoxValue>> entries, BoxEncodedFrames frames)
{
    if (frames.error || frames.lengths.size() != entries.size())
        return putAll(std::move(entries));
    return putEntries(std::move(entries), &frames);
}

// The encoded frames contain their keys, so they fit only if no add came in between. Frames made
// for first key 10 fit while the counter is 9; if it has moved to 10, the values are encoded again
// with new keys. The other refusals are left to that overload as well.
std::pair<std::vector<qint64>, BoxWrite> Box::addAll(BoxEncodedValues encoded)
{
    d->drain();
    if (encoded.error || encoded.firstKey != d->autoIncrement + 1 || encoded.lengths.size() != encoded.values.size()
        || d->autoIncrement + qint64(encoded.values.size()) > qint64(0xFFFFFFFFu))
        return addAll(std::move(encoded.values));
    if (!d->open)
        return {{}, ready(Result<void>(makeError(closedMessage())))};
    if (encoded.values.empty())
        return {{}, ready(Result<void>())};
    std::vector<qint64> keys;
    keys.reserve(encoded.values.size());
    std::vector<std::pair<BoxKey, BoxValue>> entries;
    entries.reserve(encoded.values.size());
    qint64 next = d->autoIncrement;
    for (BoxValue &v : encoded.values) {
        keys.push_back(++next);
        entries.emplace_back(BoxKey(next), std::move(v));
    }
    // putEntries takes a sequence number only once a call is accepted, so an unchanged counter
    // means that no key was used.
    const quint64 seqBefore = d->nextSeq;
    BoxEncodedFrames frames{std::move(encoded.parts), std::move(encoded.lengths), std::nullopt};
    BoxWrite written = putEntries(std::move(entries), &frames);
    if (d->nextSeq == seqBefore)
        keys.clear(); // refused before anything changed
    return {std::move(keys), std::move(written)};
}

std::pair<std::vector<qint64>, BoxWrite> Box::addAll(std::vector<BoxValue> values)
{
    d->drain();
    if (!d->open)
        return {{}, ready(Result<void>(makeError(closedMessage())))};
    // Integer keys end at 4294967295. With the counter at 4294967290, five more values fit and six
    // are refused as a whole.
    if (d->autoIncrement + qint64(values.size()) > qint64(0xFFFFFFFFu))
        return {{}, ready(Result<void>(makeError(QStringLiteral("No integer key left for add."))))};
    std::vector<qint64> keys;
    keys.reserve(values.size());
    std::vector<std::pair<BoxKey, BoxValue>> entries;
    entries.reserve(values.size());
    qint64 next = d->autoIncrement;
    for (BoxValue &v : values) {
        keys.push_back(++next);
        entries.emplace_back(BoxKey(next), std::move(v));
    }
    const quint64 seqBefore = d->nextSeq;
    BoxWrite written = putAll(std::move(entries));
    if (d->nextSeq == seqBefore)
        keys.clear(); // refused before anything changed
    return {std::move(keys), std::move(written)};
}

// Returns -1 as the key when the value was refused; the future then holds the reason.
std::pair<qint64, BoxWrite> Box::add(BoxValue value)
{
    std::vector<BoxValue> values;
    values.push_back(std::move(value));
    auto [keys, written] = addAll(std::move(values));
    return {keys.empty() ? -1 : keys.front(), std::move(written)};
}

// Encodes on the calling thread, as one range with keys from 0. For a large list,
// encodeInBackground and the other overload avoid that wait.
BoxWrite Box::replaceAll(std::vector<BoxValue> values)
{
    d->drain();
    if (!d->open)
        return ready(Result<void>(makeError(closedMessage())));
    EncodedRange range = encodeRange(d->registry, values, ChunkRange{0, qsizetype(values.size())}, 0);
    BoxEncodedValues encoded;
    encoded.values = std::move(values);
    encoded.parts = std::move(range.parts);
    encoded.lengths = std::move(range.lengths);
    encoded.error = std::move(range.error);
    return replaceAll(std::move(encoded));
}

// Replaces the whole content, numbering the values from 0 by position. Everything is checked
// before clearIndex, so a refused call leaves the old entries in place.
BoxWrite Box::replaceAll(BoxEncodedValues encoded)
{
    d->drain();
    if (!d->open)
        return ready(Result<void>(makeError(closedMessage())));
    // Unlike addAll, a failed encoding is reported here and not tried again.
    if (encoded.error)
        return ready(Result<void>(*encoded.error));
    if (encoded.firstKey != 0 || encoded.lengths.size() != encoded.values.size())
        return replaceAll(std::move(encoded.values));
    // One more than the highest key, since key 0 counts too.
    if (qint64(encoded.values.size()) > qint64(0xFFFFFFFFu) + 1)
        return ready(Result<void>(makeError(QStringLiteral("No integer key left for add."))));

    // Records may come from this box (they move to their new keys), never from another one,
    // and each under one key only.
    std::vector<const BoxRecord *> records;
    for (const BoxValue &v : encoded.values) {
        const BoxRecord *record = BoxAttachment::record(v);
        if (!record)
            continue;
        if (record->box() && record->box() != this)
            return ready(Result<void>(makeError(
                QStringLiteral("This record is already stored in box \"%1\"; store a copy instead.")
                    .arg(record->box()->name()))));
        records.push_back(record);
    }
    // Each position becomes its own key, so any repeated record would end up under two keys; no
    // comparison of keys is needed.
    std::sort(records.begin(), records.end());
    if (std::adjacent_find(records.begin(), records.end()) != records.end())
        return ready(Result<void>(makeError(QStringLiteral("The same record cannot be stored under two keys; store a copy instead."))));

    std::vector<BoxKey> changed;
    // Old and new keys are both reported, and a key in both lists appears twice.
    if (!d->watchers.empty())
        for (const auto &e : d->index())
            changed.push_back(e.key);
    // In memory a clear followed by a put-all of the new keys: should the file keep the old
    // entries, undoing both calls brings them back.
    Private::PendingCall clearing = d->clearIndex();
    // Two sequence numbers, one job. Suppose keys 0 = A and 5 = B are replaced by 0 = C and the
    // file refuses. Undoing the clear restores B and passes A to the fill's undo data; undoing the
    // fill then puts A back at 0.
    const quint64 clearSeq = clearing.seq;
    d->pending.push_back(std::move(clearing));

    std::vector<std::pair<BoxKey, BoxValue>> entries;
    entries.reserve(encoded.values.size());
    std::vector<QueuedFrame> frames;
    frames.reserve(encoded.values.size());
    for (size_t i = 0; i < encoded.values.size(); ++i) {
        entries.emplace_back(BoxKey(qint64(i)), std::move(encoded.values[i]));
        frames.push_back({entries.back().first, encoded.lengths[i], false});
        if (!d->watchers.empty())
            changed.push_back(entries.back().first);
    }
    Private::PendingCall filling;
    filling.seq = d->nextSeq++;
    (void)d->applyPuts(entries, filling);
    const quint64 fillSeq = filling.seq;
    d->pending.push_back(std::move(filling));

    auto promise = std::make_shared<QPromise<Result<void>>>();
    promise->start();
    BoxWrite future = promise->future();
    d->writer->post(d->writerTag(), [file = d->file, completions = d->completions, clearSeq, fillSeq, promise,
                                     parts = std::move(encoded.parts), frames = std::move(frames)] {
        Result<void> result = guarded([&] { return file->replace(parts, frames); });
        if (!result)
            qCWarning(lcCore) << "❌ Box: remplacement impossible:" << result.errorMessage();
        // The clear is reported before the fill, because its rollback has to find the fill still
        // waiting in pending.
        completions->push({clearSeq, result.ok()});
        completions->push({fillSeq, result.ok()});
        promise->addResult(std::move(result));
        promise->finish();
    });
    d->notify(changed);
    return future;
}

// A missing key isn't an error: the call succeeds and nothing is queued.
BoxWrite Box::remove(const BoxKey &key)
{
    d->drain();
    if (!d->open)
        return ready(Result<void>(makeError(closedMessage())));
    if (Result<void> valid = validateBoxKey(key); !valid)
        return ready(Result<void>(valid.error()));
    const qsizetype pos = d->find(key);
    if (pos < 0)
        return ready(Result<void>()); // nothing stored, nothing written

    QByteArray buffer;
    // A frame without a value stands for a removal. It is encoded before the index changes, so a
    // failure here leaves the entry stored.
    Result<quint32> length = appendFrame(buffer, d->registry, key, nullptr);
    if (!length)
        return ready(Result<void>(length.error()));

    Private::PendingCall call;
    call.seq = d->nextSeq++;
    std::vector<Private::Entry> &index = d->editIndex();
    Private::Entry &e = index[pos];
    // Detached before the value moves into the undo data, so the caller can store the record
    // elsewhere at once.
    BoxAttachment::detach(e.value, this, key);
    call.undo.push_back({key, std::move(e.value), e.seq});
    index.erase(index.begin() + pos);
    // The entry that would carry the seq is gone, so the removal is marked here. rollback reads it
    // to see whether this call was the last to change the key.
    d->removedSeq[key] = call.seq;
    const quint64 seq = call.seq;
    d->pending.push_back(std::move(call));

    std::vector<QueuedFrame> frames{{key, *length, true}};
    BoxWrite written = d->postAppend(seq, std::make_shared<AppendCall>(), std::move(buffer), std::move(frames), false,
                                     "❌ Box: suppression impossible:");
    d->notify({key});
    return written;
}

// Empties the index at once, while the future waits for the file. The clear is queued even if the
// box was already empty in memory.
QFuture<Result<int>> Box::clear()
{
    d->drain();
    if (!d->open)
        return ready(Result<int>(makeError(closedMessage())));

    // Counted now, because the job runs after the index was emptied, and adds may have followed by
    // then.
    const int removed = int(d->index().size());
    std::vector<BoxKey> clearedKeys;
    if (!d->watchers.empty()) {
        clearedKeys.reserve(d->index().size());
        for (const auto &e : d->index())
            clearedKeys.push_back(e.key);
    }
    Private::PendingCall call = d->clearIndex();
    const quint64 seq = call.seq;
    d->pending.push_back(std::move(call));

    auto promise = std::make_shared<QPromise<Result<int>>>();
    promise->start();
    QFuture<Result<int>> future = promise->future();
    d->writer->post(d->writerTag(), [file = d->file, completions = d->completions, seq, removed, promise] {
        Result<void> result = guarded([&] { return file->clear(); });
        if (!result)
            qCWarning(lcCore) << "❌ Box: vidage impossible:" << result.errorMessage();
        completions->push({seq, result.ok()});
        promise->addResult(result ? Result<int>(removed) : Result<int>(result.error()));
        promise->finish();
    });
    d->notify(clearedKeys);
    return future;
}

// Blocks until the earlier writes and the closing of the file are done. Closing twice gives an
// error.
Result<void> Box::close()
{
    d->drain();
    if (!d->open)
        return makeError(closedMessage());
    // Set before the waiting, so the drain below takes the last reports without rolling anything
    // back: the entries are about to be dropped anyway.
    d->open = false;
    d->detachAll();
    d->writer->post(d->writerTag(), [file = d->file] { file->close(); });
    d->writer->wait(d->writerTag());
    d->drain();
    // A new vector, not a cleared one, since a snapshot taken earlier may still share the old one.
    d->indexData = std::make_shared<std::vector<Private::Entry>>();
    d->pending.clear();
    d->removedSeq.clear();
    return {};
}

// On return the writes queued so far are done and the failed ones are rolled back in memory. It
// blocks the calling thread, which must be the box's own, as drain changes the index.
void Box::waitForWrites() const
{
    if (d->writer && d->file)
        d->writer->wait(d->writerTag());
    d->drain();
}

// The callback gets the changed keys, not the values, and is dropped at the first change after
// context is destroyed. A watcher added during a notification hears from the next one on.
void Box::watch(QObject *context, std::function<void(const std::vector<BoxKey> &keys)> onChange)
{
    d->watchers.push_back({QPointer<QObject>(context), std::move(onChange)});
}

// Gives 0 when there is no file.
int Box::obsoleteFrameCount() const
{
    return d->file ? d->file->obsoleteCount() : 0;
}

// The highest integer key counted so far, or -1 after a clear. Callers of encodeInBackground pass
// this plus one as firstKey when the values are meant for addAll.
qint64 Box::autoIncrement() const
{
    d->drain();
    return d->autoIncrement;
}

} // namespace kelm
