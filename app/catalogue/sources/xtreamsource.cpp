/*
 * Keeps one account's server details, profile id and request options, and passes them to the
 * catalogue loader at each load.
 */
#include "catalogue/sources/xtreamsource.h"

#include "catalogue/xtream/xtreamcatalogueloader.h"

namespace kelm {

XtreamSource::XtreamSource(XtreamAccount account, QString profileId, HttpOptions http)
    : m_account(std::move(account)), m_profileId(std::move(profileId)), m_http(std::move(http))
{
}

QCoro::Task<Result<ContentList>> XtreamSource::loadItems() const
{
    return loadXtreamCatalogue(m_account, m_profileId, m_http);
}

} // namespace kelm
