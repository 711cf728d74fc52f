#pragma once

#include "core/settings/settings.h"

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <optional>

namespace kelm {

// Where and how the metadata service is reached. These come with the deployment, never with
// the program: without an API base, an image base and a key the lookup stays switched off.
struct TmdbSettings {
    QString apiBase; // the search lives at <apiBase>/3/search/multi
    QString imageBase; // posters live at <imageBase>/t/p/w500<path>
    QString apiKey;
    // Bounds the whole request; unset, the Metadata profile's time-outs apply.
    std::optional<std::chrono::milliseconds> timeout;
    // After a request fails at the network level (time-out, refused, reset), lookups skip the
    // service for this long, so a scan of many files offline waits one time-out, not one per file.
    std::chrono::milliseconds failurePause{std::chrono::seconds(60)};

    // All three are needed: without the image base every cover would be a bare path.
    bool isConfigured() const { return !apiBase.isEmpty() && !imageBase.isEmpty() && !apiKey.isEmpty(); }

    // Environment variables KELM_TMDB_API_BASE, KELM_TMDB_IMAGE_BASE and KELM_TMDB_API_KEY
    // win; each one that is unset or empty falls back to the stored setting tmdb_api_base,
    // tmdb_image_base or tmdb_api_key (empty by default).
    static TmdbSettings load(const QProcessEnvironment &environment, const Settings &stored = Settings(nullptr));
};

} // namespace kelm
