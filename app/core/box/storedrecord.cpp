/*
 * Saves or deletes a record through the box and key it carries itself. When either is absent, the
 * caller gets an already finished future holding an error.
 */
#include "core/box/storedrecord.h"

#include <QFuture>

namespace kelm {

namespace {

BoxWrite notStored()
{
    return QtFuture::makeReadyFuture(Result<void>(makeError(QStringLiteral("This record is not stored in a box."))));
}

} // namespace

BoxWrite saveRecord(const std::shared_ptr<BoxRecord> &record)
{
    if (!record || !record->box() || !record->key())
        return notStored();
    return record->box()->put(*record->key(), BoxValue(record));
}

BoxWrite deleteRecord(BoxRecord &record)
{
    if (!record.box() || !record.key())
        return notStored();
    // A local copy, independent of the record while the removal runs.
    const BoxKey key = *record.key();
    return record.box()->remove(key);
}

} // namespace kelm
