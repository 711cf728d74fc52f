/*
 * Runs the folder scan as a catalogue source, wrapping its plain list in a Result.
 */
#include "catalogue/sources/localfoldersource.h"

#include "catalogue/local/localmediascan.h"
#include "catalogue/metadata/tmdbclient.h"

namespace kelm {

namespace {

// The parameters are taken by value so that they live in the coroutine itself and outlast the
// source object, which may go while the scan is suspended.
QCoro::Task<Result<ContentList>> scan(QString folder, QPointer<TmdbClient> tmdb, QString accountKey)
{
    QCoro::Task<ContentList> scanning = scanLocalFolder(std::move(folder), std::move(tmdb), std::move(accountKey));
    ContentList items = co_await std::move(scanning);
    co_return items;
}

} // namespace

LocalFolderSource::LocalFolderSource(QString folder, QPointer<TmdbClient> tmdb, QString accountKey)
    : m_folder(std::move(folder)), m_tmdb(std::move(tmdb)), m_accountKey(std::move(accountKey))
{
}

QCoro::Task<Result<ContentList>> LocalFolderSource::loadItems() const
{
    return scan(m_folder, m_tmdb, m_accountKey);
}

} // namespace kelm
