/*
 * Loads a playlist by download or from disk, as fixed by the factory that made the object; both
 * ways pass on the same id scope and options.
 */
#include "catalogue/sources/m3usource.h"

namespace kelm {

M3uSource::M3uSource(bool download, QString location, QString accountKey, M3uLoadOptions options)
    : m_download(download), m_location(std::move(location)), m_accountKey(std::move(accountKey)),
      m_options(std::move(options))
{
}

std::unique_ptr<M3uSource> M3uSource::fromUrl(QString address, QString accountKey, M3uLoadOptions options)
{
    // The constructor is private, which std::make_unique cannot reach, hence the plain new handed
    // straight to the owning pointer.
    return std::unique_ptr<M3uSource>(new M3uSource(true, std::move(address), std::move(accountKey), std::move(options)));
}

std::unique_ptr<M3uSource> M3uSource::fromFile(QString path, QString accountKey, M3uLoadOptions options)
{
    return std::unique_ptr<M3uSource>(new M3uSource(false, std::move(path), std::move(accountKey), std::move(options)));
}

QCoro::Task<Result<ContentList>> M3uSource::loadItems() const
{
    if (m_download)
        return fetchM3u(m_location, m_accountKey, m_options);
    return readM3uFile(m_location, m_accountKey, m_options);
}

} // namespace kelm
