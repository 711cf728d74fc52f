// Arbitrary bytes as a box file on disk. Opening either fails with an error (content that
// passed its checksum but cannot be decoded) or succeeds after truncating a damaged tail;
// the kept prefix must be what the file still holds, and a value put afterwards must be
// there, next to every key read, when the box is opened again.
#include "fuzzsupport.h"

#include "core/box/box.h"
#include "core/box/boxstore.h"
#include "core/box/crc32.h"
#include "core/records/recordadapters.h"
#include "core/boxnames.h"
#include "core/settings/settingsnotifier.h"

#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>

namespace {

QTemporaryDir *folder;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Mutations almost never keep a checksum right, so most inputs would stop at the first frame.
// An input starting with 'F' is instead a list of frame contents (key and value) separated by
// '|', each given its length and CRC here: that reaches the decoding behind the checksum.
QByteArray framed(const QByteArray &input)
{
    QByteArray file;
    for (const QByteArray &content : input.mid(1).split('|')) {
        const quint32 length = quint32(content.size() + 8);
        QByteArray frame(4, Qt::Uninitialized);
        qToLittleEndian(length, frame.data());
        frame += content;
        char crc[4];
        qToLittleEndian(kelm::crc32(frame.constData(), frame.size()), crc);
        file += frame + QByteArray(crc, 4);
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kelm::fuzz::initialiseQt();
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.startsWith('F'))
        input = framed(input);
    // Opened as settingsBox so the settings readers see the same contents.
    const QString name = kelm::BoxNames::settings;
    std::vector<kelm::BoxKey> keys;
    QString path;
    {
        kelm::BoxStore store;
        store.initialise(folder->path());
        if (!kelm::registerRecordAdapters(store))
            std::abort();
        path = store.boxFilePath(name);
        QFile::remove(path);
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size())
                std::abort();
        }
        kelm::Result<kelm::Box *> box = store.open(name);
        if (!box) {
            // A failed open must leave the file alone: stored data is never thrown away.
            if (readAll(path) != input)
                std::abort();
            return 0;
        }
        const QByteArray kept = readAll(path);
        if (!input.startsWith(kept))
            std::abort();
        keys = (*box)->keys().value();
        // Values of any type under the settings keys.
        (void)kelm::loadSettingsState(kelm::Settings(&store));
        (*box)->put(QStringLiteral("fuzz-extra"), qint64(42));
        store.waitForWrites();
        if (!(*box)->close())
            std::abort();
    }
    kelm::BoxStore store;
    store.initialise(folder->path());
    (void)kelm::registerRecordAdapters(store);
    kelm::Result<kelm::Box *> box = store.open(name);
    if (!box)
        std::abort(); // what the store wrote itself must open again
    for (const kelm::BoxKey &key : keys)
        if (!(*box)->containsKey(key).value() && !(key == kelm::BoxKey(QStringLiteral("fuzz-extra"))))
            std::abort();
    if ((*box)->get(QStringLiteral("fuzz-extra")).value() != kelm::BoxValue(qint64(42)))
        std::abort();
    (void)(*box)->close();
    return 0;
}
