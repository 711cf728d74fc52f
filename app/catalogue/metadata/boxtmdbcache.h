#pragma once

#include "catalogue/metadata/tmdbcache.h"

namespace kelm {

class Box;
class BoxStore;

// The metadata cache in the box "tmdb_cache": opened at the first lookup and then kept open.
// When the box cannot be opened, lookups go on without a cache and the next one tries again.
class BoxTmdbCache final : public TmdbCache {
public:
    explicit BoxTmdbCache(BoxStore *store) : m_store(store) {}

    std::optional<TmdbResult> find(const QString &key) override;
    void store(const QString &key, const TmdbResult &result) override;

private:
    Box *openBox();

    BoxStore *m_store;
    bool m_reportedOpenFailure = false;
};

} // namespace kelm
