/*
 * Loads the service settings one by one, so an environment variable can override a single stored
 * value while the others still come from the box. Members not set here keep their defaults.
 */
#include "catalogue/metadata/tmdbsettings.h"

#include "core/settings/settingskeys.h"

namespace kelm {

namespace {
QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}
} // namespace

TmdbSettings TmdbSettings::load(const QProcessEnvironment &environment, const Settings &stored)
{
    // Both sources are trimmed before use, so a variable holding only spaces counts as empty and
    // falls back too.
    const auto pick = [&](const char *variable, const Setting<QString> &key) {
        QString value = environment.value(QString::fromLatin1(variable)).trimmed();
        if (value.isEmpty() && stored.box())
            value = stored.value(key).trimmed();
        return value;
    };
    namespace K = SettingsKeys;
    TmdbSettings settings;
    settings.apiBase = withoutTrailingSlashes(pick("KELM_TMDB_API_BASE", K::tmdbApiBase));
    settings.imageBase = withoutTrailingSlashes(pick("KELM_TMDB_IMAGE_BASE", K::tmdbImageBase));
    settings.apiKey = pick("KELM_TMDB_API_KEY", K::tmdbApiKey);
    return settings;
}

} // namespace kelm
