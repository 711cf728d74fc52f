#include "catalogue/local/localmediascan.h"

#include "catalogue/local/localitem.h"
#include "catalogue/local/localmediafiles.h"
#include "catalogue/logging.h"
#include "catalogue/metadata/tmdbclient.h"

#include <QDir>
#include <QtConcurrent>

#include <QCoroFuture>

namespace kelm {

QCoro::Task<ContentList> scanLocalFolder(QString folder, QPointer<TmdbClient> tmdb, QString accountKey)
{
    const QString idScope = accountKey.isEmpty() ? QDir::cleanPath(folder) : accountKey;

    // A function pointer, not a capturing lambda: g++ 12 corrupts the coroutine frame when a
    // lambda that captures a parameter is a temporary of the co_await expression.
    QFuture<LocalMediaListing> listingRun = QtConcurrent::run(&listLocalMediaFiles, folder);
    const LocalMediaListing listing = co_await listingRun;

    ContentList items;
    items.reserve(listing.files.size());
    for (const QString &path : listing.files) {
        std::optional<TmdbResult> metadata;
        if (tmdb) {
            QCoro::Task<std::optional<TmdbResult>> lookup = tmdb->lookupTmdb(localFileName(path));
            metadata = co_await std::move(lookup);
        }
        items.push_back(buildLocalItem(path, metadata, idScope));
    }
    qCDebug(lcCatalogue).noquote()
        << QStringLiteral("📁 Scan local : %1 fichier(s) dans %2").arg(items.size()).arg(folder);
    co_return items;
}

} // namespace kelm
