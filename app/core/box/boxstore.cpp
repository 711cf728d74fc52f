#include "core/box/boxstore.h"

#include "core/box/adapterregistry.h"
#include "core/box/boxattachment.h"
#include "core/box/boxfile.h"
#include "core/box/boxfilestate.h"
#include "core/box/boxframe.h"
#include "core/box/boxprivate.h"
#include "core/box/boxwriter.h"
#include "core/box/filelock.h"
#include "core/concurrency/workerthreads.h"
#include "core/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <new>
#include <map>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelm {

namespace {

// Fixed once files exist: the compaction file is the box file's extension plus one letter.
const QString BoxExtension = QStringLiteral(".kbox");
const QString CompactionExtension = QStringLiteral(".kboxc");
const QString LockExtension = QStringLiteral(".lock");

struct LoadedBox {
    std::vector<BoxEntry> index;
    FrameMap frames;
    UnindexedFrames unindexed;
    qint64 validLength = 0;
    int obsolete = 0;
    qint64 autoIncrement = -1;
};

// Decodes every frame once; later frames of a key replace earlier ones, deletion frames
// remove them, and each replaced or removed frame counts as obsolete.
//
// A box written by add-all, or compacted, holds each key once in ascending order. While the
// frames come that way they go straight into the index, without a hash map; the first frame
// that does not (a repeated key, a deletion, a smaller key) moves what was read into the maps
// of the general case.
Result<LoadedBox> loadFrames(const QByteArray &data, const AdapterRegistry &registry)
{
    LoadedBox loaded;
    struct Slot {
        BoxEntry entry;
        bool live;
    };
    std::vector<Slot> order;
    std::unordered_map<BoxKey, size_t, BoxKeyHash> slotOf;
    bool ascending = true;
    // Count the frames by their length fields first, so nothing grows while reading.
    qsizetype frameCount = 0;
    for (qsizetype pos = 0; data.size() - pos >= 4; ++frameCount) {
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + pos);
        if (length < 8 || qint64(length) > data.size() - pos)
            break;
        pos += length;
    }
    loaded.index.reserve(frameCount);
    loaded.unindexed.reserve(frameCount);

    const auto leaveFastPath = [&] {
        ascending = false;
        order.reserve(frameCount);
        slotOf.reserve(frameCount);
        loaded.frames.reserve(frameCount);
        for (BoxEntry &e : loaded.index) {
            slotOf.emplace(e.key, order.size());
            order.push_back({std::move(e), true});
        }
        for (auto &[key, loc] : loaded.unindexed)
            loaded.frames.emplace(std::move(key), loc);
        loaded.index.clear();
        UnindexedFrames().swap(loaded.unindexed);
    };

    Result<qint64> end = scanFrames(data, &registry, [&](DecodedFrame &&frame) {
        if (frame.value && frame.key.isInt())
            loaded.autoIncrement = std::max(loaded.autoIncrement, frame.key.toInt());
        const FrameLoc loc{frame.offset, frame.length};
        if (ascending) {
            if (frame.value && (loaded.index.empty() || loaded.index.back().key < frame.key)) {
                loaded.unindexed.emplace_back(frame.key, loc);
                loaded.index.push_back({std::move(frame.key), std::move(*frame.value), 0});
                return;
            }
            leaveFastPath();
        }
        if (frame.value) {
            auto [it, inserted] = loaded.frames.try_emplace(frame.key, loc);
            if (inserted) {
                slotOf[frame.key] = order.size();
                order.push_back({{std::move(frame.key), std::move(*frame.value), 0}, true});
            } else {
                it->second = loc;
                ++loaded.obsolete;
                order[slotOf[frame.key]].entry.value = std::move(*frame.value);
            }
        } else if (loaded.frames.erase(frame.key) > 0) {
            ++loaded.obsolete;
            auto s = slotOf.find(frame.key);
            order[s->second].live = false;
            slotOf.erase(s);
        }
    });
    if (!end)
        return end.error();
    loaded.validLength = *end;
    if (ascending)
        return loaded;

    loaded.index.reserve(loaded.frames.size());
    for (Slot &s : order)
        if (s.live)
            loaded.index.push_back(std::move(s.entry));
    if (!std::is_sorted(loaded.index.begin(), loaded.index.end(), entryLess))
        std::sort(loaded.index.begin(), loaded.index.end(), entryLess);
    return loaded;
}

// What the file of a box held, read and decoded; produced off the owning thread.
struct ReadBox {
    Result<LoadedBox> loaded = makeError(QString());
    qsizetype fileLength = 0;
    // Where the bytes after the first damaged frame were kept before the repair cuts them off.
    std::optional<Result<QString>> keptTail;
};

bool syncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Keeps the bytes a repair is about to cut off in a new owner-only file beside the box,
// "<box file>.damaged-<UTC time>": intact frames after a damaged one are lost to the box, not
// to whoever wants to look at them.
Result<QString> keepDamagedTail(const QString &boxPath, const QByteArray &data, qsizetype from)
{
    const QString stem = boxPath + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = attempt == 0 ? stem : stem + QLatin1Char('-') + QString::number(attempt);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
            if (QFileInfo::exists(path))
                continue; // a repair in the same millisecond: take the next name
            return makeError(out.errorString());
        }
        const qint64 length = data.size() - from;
        // On disk before the box file is cut: a power cut must not lose both copies.
        if (out.write(data.constData() + from, length) != length || !out.flush() || !syncToDisk(out)) {
            const QString error = out.errorString();
            out.close();
            QFile::remove(path);
            return makeError(error);
        }
        return path;
    }
    return makeError(QStringLiteral("no free name for %1").arg(stem));
}

// Reads and decodes a whole box file. Touches only `file` and the (read-only) adapters, so it
// may run on any thread while the store keeps the file to itself.
ReadBox readBoxFile(BoxFile &file, const AdapterRegistry &registry, const QString &lower, const QString &boxPath)
{
    ReadBox out;
    try {
        Result<QByteArray> data = file.readAll();
        if (!data) {
            out.loaded = data.error();
            return out;
        }
        out.fileLength = data->size();
        out.loaded = loadFrames(*data, registry);
        if (out.loaded && out.loaded->validLength < out.fileLength)
            out.keptTail = keepDamagedTail(boxPath, *data, qsizetype(out.loaded->validLength));
    } catch (const std::bad_alloc &) {
        out.loaded = makeError(QStringLiteral("Cannot open box \"%1\": not enough memory.").arg(lower));
        return out;
    } catch (const std::exception &e) {
        out.loaded = makeError(QStringLiteral("Cannot open box \"%1\": %2").arg(lower, QString::fromLocal8Bit(e.what())));
        return out;
    }
    file.endRead();
    if (!out.loaded)
        out.loaded = makeError(QStringLiteral("Cannot open box \"%1\": %2").arg(lower, out.loaded.errorMessage()));
    return out;
}

} // namespace

// A box whose file is locked and opened, waiting for its contents.
struct PendingOpen {
    QString lower;
    BoxFileState::Paths paths;
    std::unique_ptr<BoxFile> file;
    FileLock lock;
    // What the worker read, handed over under the mutex.
    std::mutex mutex;
    std::condition_variable readDone;
    std::optional<ReadBox> read;
    // Whoever comes first reads the file: the worker, or a caller that cannot wait for it.
    std::atomic<bool> readTaken{false};
    QFuture<Result<Box *>> opened;     // what openInBackground callers await
    std::optional<Result<Box *>> outcome; // set once finished, by whichever side came first
};

struct BoxStore::Private {
    // Declared first so it is destroyed last, after every box is closed.
    BoxWriter writer;
    QString folder;
    AdapterRegistry registry;
    BoxFileFactory fileFactory = createPlatformBoxFile;
    std::map<QString, std::unique_ptr<Box>> boxes; // by lower-case name
    std::vector<std::unique_ptr<Box>> retired;     // closed boxes that callers may still hold
    std::map<QString, std::shared_ptr<PendingOpen>> pendingOpens; // by lower-case name
    // Lives on the owning thread: background opens are finished there.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // Reading and encoding off the owning thread. Declared last so that it is destroyed first:
    // it waits for its jobs while the adapters they read still exist.
    QThreadPool workers;

    QString pathFor(const QString &lowerName, const QString &extension) const
    {
        return folder + QLatin1Char('/') + lowerName + extension;
    }
    Result<void> ensureFolder() const;

    // Checks the name, tidies an interrupted compaction, takes the lock and opens the file.
    // Null result: the box is already open (returned in `already`).
    Result<std::shared_ptr<PendingOpen>> beginOpen(BoxStore *store, const QString &name, Box **already);
    // Turns what was read into the open box, or gives the lock back on failure.
    Result<Box *> finishOpen(BoxStore *store, PendingOpen &pending, ReadBox read);
    // Waits for a background open of that name, if one is under way, and finishes it here.
    void settlePending(BoxStore *store, const QString &lower);
};

Result<void> BoxStore::Private::ensureFolder() const
{
    QDir dir(folder);
    if (dir.exists())
        return {};
    if (!dir.mkpath(QStringLiteral(".")))
        return makeError(QStringLiteral("Cannot create the box folder %1.").arg(folder));
    // Box files hold account passwords in the clear.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return {};
}

BoxStore::BoxStore() : d(std::make_unique<Private>())
{
    d->workers.setMaxThreadCount(workerThreadCount());
}

BoxStore::~BoxStore()
{
    closeAll();
}

void BoxStore::initialise(const QString &folderPath)
{
    QString folder = folderPath;
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    d->folder = folder;
}

QString BoxStore::folderPath() const
{
    return d->folder;
}

Result<void> BoxStore::registerAdapter(std::shared_ptr<RecordAdapter> adapter)
{
    return d->registry.add(std::move(adapter));
}

const RecordAdapter *BoxStore::adapterForTypeId(int typeId) const
{
    return d->registry.forTypeId(typeId);
}

void BoxStore::setFileFactory(BoxFileFactory factory)
{
    d->fileFactory = factory ? std::move(factory) : BoxFileFactory(createPlatformBoxFile);
}

Result<std::shared_ptr<PendingOpen>> BoxStore::Private::beginOpen(BoxStore *store, const QString &name, Box **already)
{
    *already = nullptr;
    const QString lower = name.toLower();
    if (lower.isEmpty())
        return makeError(QStringLiteral("A box needs a name."));
    if (lower.contains(QLatin1Char('/')) || lower.contains(QLatin1Char('\\')) || lower == QLatin1String(".")
        || lower == QLatin1String(".."))
        return makeError(QStringLiteral("Invalid box name: %1").arg(name));
    settlePending(store, lower);
    if (auto it = boxes.find(lower); it != boxes.end()) {
        if (it->second->isOpen()) {
            *already = it->second.get();
            return std::shared_ptr<PendingOpen>();
        }
        retired.push_back(std::move(it->second));
        boxes.erase(it);
    }
    if (folder.isEmpty())
        return makeError(QStringLiteral("The box store has no folder: call initialise() first."));
    if (Result<void> made = ensureFolder(); !made)
        return made.error();

    auto pending = std::make_shared<PendingOpen>();
    pending->lower = lower;
    pending->paths = BoxFileState::Paths{pathFor(lower, BoxExtension), pathFor(lower, CompactionExtension),
                                         pathFor(lower, LockExtension)};
    const BoxFileState::Paths &paths = pending->paths;
    if (QFileInfo::exists(paths.box)) {
        if (QFileInfo::exists(paths.compaction))
            QFile::remove(paths.compaction); // an interrupted compaction; the box file is whole
    } else if (QFileInfo::exists(paths.compaction)) {
        qCInfo(lcCore) << "Restoring compacted file.";
        if (!QFile::rename(paths.compaction, paths.box))
            return makeError(QStringLiteral("Cannot restore the compacted file %1.").arg(paths.compaction));
    }

    Result<FileLock> lock = FileLock::acquire(paths.lock);
    if (!lock)
        return lock.error();
    pending->lock = std::move(lock).value();
    pending->file = fileFactory();
    if (Result<void> opened = pending->file->open(paths.box, false); !opened) {
        pending->file->close();
        QFile::remove(paths.lock);
        pending->lock.release();
        return opened.error();
    }
    return pending;
}

Result<Box *> BoxStore::Private::finishOpen(BoxStore *store, PendingOpen &pending, ReadBox read)
{
    auto fail = [&](const Error &error) -> Result<Box *> {
        if (pending.file)
            pending.file->close();
        QFile::remove(pending.paths.lock);
        pending.lock.release();
        return error;
    };
    if (!read.loaded)
        return fail(read.loaded.error());
    LoadedBox &loaded = *read.loaded;
    if (loaded.validLength < read.fileLength) {
        qCWarning(lcCore) << "Recovering corrupted box.";
        const QString range = QStringLiteral("%1 à %2").arg(loaded.validLength).arg(read.fileLength);
        if (read.keptTail && *read.keptTail)
            qCWarning(lcCore).noquote() << QStringLiteral("🩹 Boîte \"%1\" abîmée à l'octet %2: octets %3 gardés dans %4")
                                               .arg(pending.lower).arg(loaded.validLength).arg(range, **read.keptTail);
        else
            qCWarning(lcCore).noquote() << QStringLiteral("❌ Boîte \"%1\" abîmée à l'octet %2: octets %3 perdus (%4)")
                                               .arg(pending.lower).arg(loaded.validLength)
                                               .arg(range, read.keptTail ? read.keptTail->errorMessage() : QString());
        if (Result<void> cut = pending.file->truncate(loaded.validLength); !cut)
            return fail(cut.error());
    }

    std::unique_ptr<Box> box(new Box(store, pending.lower));
    Box::Private &p = *box->d;
    p.registry = &registry;
    p.writer = &writer;
    p.workers = &workers;
    p.indexData = std::make_shared<std::vector<BoxEntry>>(std::move(loaded.index));
    p.autoIncrement = loaded.autoIncrement;
    p.file = std::make_shared<BoxFileState>(std::move(pending.paths), std::move(pending.file), std::move(pending.lock),
                                            loaded.validLength, std::move(loaded.frames),
                                            std::move(loaded.unindexed), loaded.obsolete, fileFactory);
    p.completions = std::make_shared<BoxCompletions>();
    p.context = std::make_unique<QObject>();
    Box *raw = box.get();
    p.completions->setReceiver(p.context.get(), [raw] { raw->d->drain(); });
    for (const auto &e : p.index())
        BoxAttachment::attach(e.value, raw, e.key);
    p.open = true;
    boxes.emplace(pending.lower, std::move(box));
    return raw;
}

void BoxStore::Private::settlePending(BoxStore *store, const QString &lower)
{
    auto it = pendingOpens.find(lower);
    if (it == pendingOpens.end())
        return;
    std::shared_ptr<PendingOpen> pending = it->second;
    pendingOpens.erase(it);
    // A read that no worker has started yet is done here, as open() does: this thread never
    // waits behind other work of the pool. One under way is waited for (it only reads).
    std::optional<ReadBox> read;
    if (!pending->readTaken.exchange(true)) {
        read = readBoxFile(*pending->file, registry, pending->lower, pending->paths.box);
    } else {
        std::unique_lock lock(pending->mutex);
        pending->readDone.wait(lock, [&] { return pending->read.has_value(); });
        read = std::move(pending->read);
    }
    pending->outcome = finishOpen(store, *pending, std::move(*read));
}

Result<Box *> BoxStore::open(const QString &name)
{
    Box *already = nullptr;
    Result<std::shared_ptr<PendingOpen>> begun = d->beginOpen(this, name, &already);
    if (!begun)
        return begun.error();
    if (already)
        return already;
    PendingOpen &pending = **begun;
    return d->finishOpen(this, pending, readBoxFile(*pending.file, d->registry, pending.lower, pending.paths.box));
}

QFuture<Result<Box *>> BoxStore::openInBackground(const QString &name)
{
    const QString lower = name.toLower();
    if (auto it = d->pendingOpens.find(lower); it != d->pendingOpens.end())
        return it->second->opened;

    Box *already = nullptr;
    Result<std::shared_ptr<PendingOpen>> begun = d->beginOpen(this, name, &already);
    if (!begun || already) {
        QPromise<Result<Box *>> promise;
        promise.start();
        promise.addResult(begun ? Result<Box *>(already) : Result<Box *>(begun.error()));
        promise.finish();
        return promise.future();
    }
    std::shared_ptr<PendingOpen> pending = *begun;
    QFuture<void> reading = QtConcurrent::run(&d->workers, [pending, registry = &d->registry, lower] {
        if (pending->readTaken.exchange(true))
            return; // open() read it meanwhile
        ReadBox read = readBoxFile(*pending->file, *registry, lower, pending->paths.box);
        std::lock_guard lock(pending->mutex);
        pending->read = std::move(read);
        pending->readDone.notify_all();
    });
    pending->opened = reading.then(d->context.get(), [this, pending]() -> Result<Box *> {
        if (pending->outcome)
            return *pending->outcome; // open() or the store's shutdown came first
        d->pendingOpens.erase(pending->lower);
        std::optional<ReadBox> read;
        {
            std::lock_guard lock(pending->mutex);
            read = std::move(pending->read);
        }
        pending->outcome = d->finishOpen(this, *pending, std::move(*read));
        return *pending->outcome;
    });
    d->pendingOpens.emplace(lower, pending);
    return pending->opened;
}

Result<Box *> BoxStore::box(const QString &name) const
{
    const QString lower = name.toLower();
    auto it = d->boxes.find(lower);
    if (it == d->boxes.end() || !it->second->isOpen())
        return makeError(QStringLiteral("Box not found: \"%1\" is not open.").arg(lower));
    return it->second.get();
}

bool BoxStore::isOpen(const QString &name) const
{
    auto it = d->boxes.find(name.toLower());
    return it != d->boxes.end() && it->second->isOpen();
}

bool BoxStore::exists(const QString &name) const
{
    if (d->folder.isEmpty())
        return false;
    const QString lower = name.toLower();
    return QFileInfo::exists(d->pathFor(lower, BoxExtension)) || QFileInfo::exists(d->pathFor(lower, CompactionExtension))
        || QFileInfo::exists(d->pathFor(lower, LockExtension));
}

Result<void> BoxStore::deleteFromDisk(const QString &name)
{
    if (d->folder.isEmpty())
        return makeError(QStringLiteral("The box store has no folder: call initialise() first."));
    const QString lower = name.toLower();
    d->settlePending(this, lower);
    const QString boxPath = d->pathFor(lower, BoxExtension);
    if (auto it = d->boxes.find(lower); it != d->boxes.end() && it->second->isOpen()) {
        if (Result<void> closed = it->second->close(); !closed)
            return closed;
        if (QFileInfo::exists(boxPath) && !QFile::remove(boxPath))
            return makeError(QStringLiteral("Cannot delete %1.").arg(boxPath));
        return {};
    }
    for (const QString &ext : {BoxExtension, CompactionExtension, LockExtension}) {
        const QString path = d->pathFor(lower, ext);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return makeError(QStringLiteral("Cannot delete %1.").arg(path));
    }
    return {};
}

void BoxStore::waitForWrites() const
{
    d->writer.wait();
    for (const auto &[name, box] : d->boxes)
        if (box->isOpen())
            box->d->drain();
}

void BoxStore::closeAll()
{
    while (!d->pendingOpens.empty())
        d->settlePending(this, d->pendingOpens.begin()->first);
    for (auto &[name, box] : d->boxes)
        if (box->isOpen())
            (void)box->close();
}

QString BoxStore::boxFilePath(const QString &name) const
{
    return QDir::toNativeSeparators(d->pathFor(name.toLower(), BoxExtension));
}

} // namespace kelm
