#include "catalogue/metadata/boxtmdbcache.h"

#include "catalogue/logging.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"

namespace kelm {

Box *BoxTmdbCache::openBox()
{
    if (!m_store)
        return nullptr;
    Result<Box *> box = m_store->open(BoxNames::tmdbCache);
    if (!box) {
        if (!m_reportedOpenFailure) {
            m_reportedOpenFailure = true;
            qCWarning(lcCatalogue).noquote()
                << QStringLiteral("⚠️ TMDB : cache indisponible (%1)").arg(box.errorMessage());
        }
        return nullptr;
    }
    return box.value();
}

std::optional<TmdbResult> BoxTmdbCache::find(const QString &key)
{
    Box *box = openBox();
    if (!box || !box->containsKey(key).valueOr(false))
        return std::nullopt;
    // An entry that is not a result map (an older or damaged value) counts as a miss and is
    // overwritten by the next hit.
    return TmdbResult::fromBoxValue(box->get(key).valueOr(BoxValue()));
}

void BoxTmdbCache::store(const QString &key, const TmdbResult &result)
{
    Box *box = openBox();
    if (!box)
        return;
    // The entry is visible at once; the file write completes in the background.
    BoxWrite write = box->put(key, result.toBoxValue());
    Q_UNUSED(write);
}

} // namespace kelm
