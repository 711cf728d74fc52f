#pragma once

#include "catalogue/metadata/mediafilename.h"
#include "catalogue/metadata/tmdbresult.h"

#include <QString>

#include <optional>

namespace kelm {

// Where metadata hits are kept between lookups and across restarts.
class TmdbCache {
public:
    virtual ~TmdbCache() = default;
    virtual std::optional<TmdbResult> find(const QString &key) = 0;
    virtual void store(const QString &key, const TmdbResult &result) = 0;
};

// Box keys are limited to 255 UTF-8 bytes.
inline constexpr int MaxTmdbCacheKeyBytes = 255;

// "<lower-case title>|<year or nothing>". A key that would exceed the box key limit becomes
// a prefix of it plus a hash of the whole key, so a long title still has one stable entry.
QString tmdbCacheKey(const MediaSearchTerms &terms);

} // namespace kelm
