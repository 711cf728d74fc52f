// Arbitrary bytes as epg_cache.json. A cache that reads must write back and read back equal.
#include "fuzzsupport.h"

#include "catalogue/guide/epgcache.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// Made once in LLVMFuzzerInitialize and reused for every input, so each run overwrites the files
// of the one before.
QTemporaryDir *folder;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kelm::fuzz::initialiseQt();
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = folder->filePath(QStringLiteral("epg_cache.json"));
    {
        // The inner scope closes the file, which flushes it to disk before readEpgCacheFile opens
        // it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    kelm::Result<kelm::GuideMap> guide = kelm::readEpgCacheFile(path);
    // Refusing the bytes is a valid outcome; only a guide that was read has to survive the round
    // trip.
    if (!guide)
        return 0;
    const QString again = folder->filePath(QStringLiteral("again.json"));
    if (!kelm::writeEpgCacheFile(again, *guide))
        std::abort();
    kelm::Result<kelm::GuideMap> reread = kelm::readEpgCacheFile(again);
    if (!reread || !(*reread == *guide))
        std::abort();
    return 0;
}
