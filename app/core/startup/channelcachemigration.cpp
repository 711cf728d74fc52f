#include "core/startup/channelcachemigration.h"

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/logging.h"
#include "core/records/contentitem.h"

#include <QDir>
#include <QFileInfo>

namespace kelm {

namespace {

bool isCurrent(const BoxValue &first)
{
    const BoxValue::RecordPtr *record = first.as<BoxValue::RecordPtr>();
    if (!record || !*record)
        return false;
    const auto *item = dynamic_cast<const ContentItem *>(record->get());
    return item && item->schemaVersion >= ContentItem::CurrentSchemaVersion;
}

// Deletes the per-profile caches. The name is matched, not the full path: a data folder whose
// own path happens to contain the prefix must not be wiped.
void deleteProfileCaches(const QString &dataFolder)
{
    const QFileInfoList entries =
        QDir(dataFolder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().contains(BoxNames::profileCachePrefix))
            continue;
        if (entry.isSymLink() || entry.isFile())
            QFile::remove(entry.absoluteFilePath());
        else if (entry.isDir())
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

bool migrateChannelCache(BoxStore &store, const QString &dataFolder)
{
    Result<Box *> channels = store.box(BoxNames::channels);
    if (!channels || (*channels)->length().valueOr(0) == 0)
        return false;
    if (isCurrent((*channels)->getAt(0).valueOr(BoxValue())))
        return false;

    qCInfo(lcCore) << "🧹 Cache des chaînes obsolète: nettoyage";
    // Served empty from memory at once; the file follows in order, nobody waits for it.
    (void)(*channels)->clear();
    deleteProfileCaches(dataFolder);
    return true;
}

} // namespace kelm
