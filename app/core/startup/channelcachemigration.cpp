#include "core/startup/channelcachemigration.h"

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/logging.h"
#include "core/records/contentitem.h"

#include <QDir>
#include <QFileInfo>

namespace kelm {

namespace {

const ContentItem *asContentItem(const BoxValue &value)
{
    const BoxValue::RecordPtr *record = value.as<BoxValue::RecordPtr>();
    return record && *record ? dynamic_cast<const ContentItem *>(record->get()) : nullptr;
}

// The first channel decides; an entry of another kind says nothing about the list's age and
// is skipped when the list is read, so it never costs the good entries their place.
bool isOutdated(const Box &channels)
{
    const int length = channels.length().valueOr(0);
    for (int i = 0; i < length; ++i) {
        const BoxValue value = channels.getAt(i).valueOr(BoxValue());
        if (const ContentItem *item = asContentItem(value))
            return item->schemaVersion < ContentItem::CurrentSchemaVersion;
    }
    return false;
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
    if (!isOutdated(**channels))
        return false;

    qCInfo(lcCore) << "🧹 Cache des chaînes obsolète: nettoyage";
    // Served empty from memory at once; the file follows in order, nobody waits for it.
    (void)(*channels)->clear();
    deleteProfileCaches(dataFolder);
    return true;
}

} // namespace kelm
