#include "catalogue/metadata/tmdbsettings.h"

namespace kelm {

namespace {
QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}
} // namespace

TmdbSettings TmdbSettings::load(const QProcessEnvironment &environment,
                                const std::function<QString(const QString &key)> &storedSetting)
{
    const auto pick = [&](const char *variable, const char *key) {
        QString value = environment.value(QString::fromLatin1(variable)).trimmed();
        if (value.isEmpty() && storedSetting)
            value = storedSetting(QString::fromLatin1(key)).trimmed();
        return value;
    };
    TmdbSettings settings;
    settings.apiBase = withoutTrailingSlashes(pick("KELM_TMDB_API_BASE", "tmdb_api_base"));
    settings.imageBase = withoutTrailingSlashes(pick("KELM_TMDB_IMAGE_BASE", "tmdb_image_base"));
    settings.apiKey = pick("KELM_TMDB_API_KEY", "tmdb_api_key");
    return settings;
}

} // namespace kelm
