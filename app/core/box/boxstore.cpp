#include "core/box/boxstore.h"

#include "core/box/adapterregistry.h"
#include "core/box/boxattachment.h"
#include "core/box/boxfile.h"
#include "core/box/boxfilestate.h"
#include "core/box/boxframe.h"
#include "core/box/boxprivate.h"
#include "core/box/boxwriter.h"
#include "core/box/filelock.h"
#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <new>
#include <map>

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

} // namespace

struct BoxStore::Private {
    // Declared first so it is destroyed last, after every box is closed.
    BoxWriter writer;
    QString folder;
    AdapterRegistry registry;
    BoxFileFactory fileFactory = createPlatformBoxFile;
    std::map<QString, std::unique_ptr<Box>> boxes; // by lower-case name
    std::vector<std::unique_ptr<Box>> retired;     // closed boxes that callers may still hold

    QString pathFor(const QString &lowerName, const QString &extension) const
    {
        return folder + QLatin1Char('/') + lowerName + extension;
    }
    Result<void> ensureFolder() const;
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

BoxStore::BoxStore() : d(std::make_unique<Private>()) {}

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

Result<Box *> BoxStore::open(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.isEmpty())
        return makeError(QStringLiteral("A box needs a name."));
    if (lower.contains(QLatin1Char('/')) || lower.contains(QLatin1Char('\\')) || lower == QLatin1String(".")
        || lower == QLatin1String(".."))
        return makeError(QStringLiteral("Invalid box name: %1").arg(name));
    if (auto it = d->boxes.find(lower); it != d->boxes.end()) {
        if (it->second->isOpen())
            return it->second.get();
        d->retired.push_back(std::move(it->second));
        d->boxes.erase(it);
    }
    if (d->folder.isEmpty())
        return makeError(QStringLiteral("The box store has no folder: call initialise() first."));
    if (Result<void> folder = d->ensureFolder(); !folder)
        return folder.error();

    BoxFileState::Paths paths{d->pathFor(lower, BoxExtension), d->pathFor(lower, CompactionExtension),
                              d->pathFor(lower, LockExtension)};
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
    auto fail = [&](std::unique_ptr<BoxFile> &file, const Error &error) -> Result<Box *> {
        if (file)
            file->close();
        QFile::remove(paths.lock);
        lock->release();
        return error;
    };

    std::unique_ptr<BoxFile> file = d->fileFactory();
    if (Result<void> opened = file->open(paths.box, false); !opened)
        return fail(file, opened.error());
    Result<QByteArray> data = makeError(QString());
    Result<LoadedBox> loaded = makeError(QString());
    try {
        data = file->readAll();
        if (!data)
            return fail(file, data.error());
        loaded = loadFrames(*data, d->registry);
    } catch (const std::bad_alloc &) {
        return fail(file, makeError(QStringLiteral("Cannot open box \"%1\": not enough memory.").arg(lower)));
    }
    const qsizetype fileLength = data ? data->size() : 0;
    data = QByteArray(); // the decoded values are all that is kept
    file->endRead();
    if (!loaded)
        return fail(file, makeError(QStringLiteral("Cannot open box \"%1\": %2").arg(lower, loaded.errorMessage())));
    if (loaded->validLength < fileLength) {
        qCWarning(lcCore) << "Recovering corrupted box.";
        if (Result<void> cut = file->truncate(loaded->validLength); !cut)
            return fail(file, cut.error());
    }

    std::unique_ptr<Box> box(new Box(this, lower));
    Box::Private &p = *box->d;
    p.registry = &d->registry;
    p.writer = &d->writer;
    p.index = std::move(loaded->index);
    p.autoIncrement = loaded->autoIncrement;
    p.file = std::make_shared<BoxFileState>(std::move(paths), std::move(file), std::move(lock).value(),
                                            loaded->validLength, std::move(loaded->frames),
                                            std::move(loaded->unindexed), loaded->obsolete,
                                            d->fileFactory);
    p.completions = std::make_shared<BoxCompletions>();
    p.context = std::make_unique<QObject>();
    Box *raw = box.get();
    p.completions->setReceiver(p.context.get(), [raw] { raw->d->drain(); });
    for (const auto &e : p.index)
        BoxAttachment::attach(e.value, raw, e.key);
    p.open = true;
    d->boxes.emplace(lower, std::move(box));
    return raw;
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
    for (auto &[name, box] : d->boxes)
        if (box->isOpen())
            (void)box->close();
}

QString BoxStore::boxFilePath(const QString &name) const
{
    return QDir::toNativeSeparators(d->pathFor(name.toLower(), BoxExtension));
}

} // namespace kelm
