#pragma once

#include "core/box/box.h"
#include "core/box/boxfile.h"
#include "core/box/recordadapter.h"
#include "core/result.h"

#include <QFuture>
#include <QString>

#include <map>
#include <memory>

namespace kelm {

// The store of every box of the process: named key-value stores in one folder,
// each an append-only file of CRC-checked frames, with a lock file while open.
class BoxStore {
public:
    BoxStore();
    ~BoxStore(); // waits for queued writes and closes every box
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;

    // The folder of all box files; registers the built-in adapters.
    void initialise(const QString &folderPath);
    QString folderPath() const;

    Result<void> registerAdapter(std::shared_ptr<RecordAdapter> adapter);
    const RecordAdapter *adapterForTypeId(int typeId) const;

    // Opens (or returns the already open) box; names are matched without regard to case.
    Result<Box *> open(const QString &name);
    // Like open(), but the file is read and decoded on a worker thread, so a box of tens of
    // megabytes does not hold up the calling thread. Checks, locking and the box's index are
    // handled on the calling thread (the one that owns the store), where the future resolves.
    // Opening a box whose open is under way joins it; open() of such a box waits for it.
    // Adapters must all be registered before the first call.
    QFuture<Result<Box *>> openInBackground(const QString &name);
    // The open box, or the box-not-found error.
    Result<Box *> box(const QString &name) const;
    bool isOpen(const QString &name) const;
    bool exists(const QString &name) const;
    Result<void> deleteFromDisk(const QString &name);

    // Blocks until every queued write of every open box has reached its file.
    void waitForWrites() const;
    void closeAll();

    // Native path of a box's file, for tests and the cache-clearing tool.
    QString boxFilePath(const QString &name) const;

    // How box files are opened from now on; tests pass one that fails on demand.
    void setFileFactory(BoxFileFactory factory);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kelm
