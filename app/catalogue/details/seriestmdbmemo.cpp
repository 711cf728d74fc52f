/*
 * Keeps metadata results by series id and applies one to a series' info; find returns a copy, and
 * remember replaces an earlier result for the same id.
 */
#include "catalogue/details/seriestmdbmemo.h"

namespace kelm {

std::optional<TmdbResult> SeriesTmdbMemo::find(const QString &seriesId) const
{
    const auto it = m_results.constFind(seriesId);
    return it == m_results.constEnd() ? std::nullopt : std::optional<TmdbResult>(*it);
}

void SeriesTmdbMemo::remember(const QString &seriesId, TmdbResult result)
{
    m_results.insert(seriesId, std::move(result));
}

const Provider<SeriesTmdbMemo> seriesTmdbMemoProvider{
    "seriesTmdbMemoProvider",
    [](StateContainer &) -> Result<std::unique_ptr<SeriesTmdbMemo>> { return std::make_unique<SeriesTmdbMemo>(); }};

void mergeSeriesTmdbInfo(SeriesInfo &info, const TmdbResult &result)
{
    info.plot = result.overview;
    // Without a cover in the result, the info keeps the one it has.
    if (result.cover)
        info.cover = *result.cover;
}

} // namespace kelm
