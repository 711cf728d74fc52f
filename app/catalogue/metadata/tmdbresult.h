#pragma once

#include "core/box/boxvalue.h"

#include <QString>

#include <optional>

namespace kelm {

// One film or series as the metadata service described it; stored as a map in tmdb_cache
// under the keys name, overview, cover, backdrop, rating, year and type.
struct TmdbResult {
    QString name;
    QString overview;
    std::optional<QString> cover; // poster URL
    std::optional<QString> backdrop;
    QString rating; // "" when unknown
    QString year; // "" when unknown
    QString type; // "movie" or "series"

    BoxValue toBoxValue() const;
    // None unless the value is a map with at least a text name.
    static std::optional<TmdbResult> fromBoxValue(const BoxValue &value);

    friend bool operator==(const TmdbResult &, const TmdbResult &) = default;
};

} // namespace kelm
