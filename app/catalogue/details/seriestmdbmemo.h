#pragma once

#include "catalogue/details/seriesdata.h"
#include "catalogue/metadata/tmdbresult.h"
#include "core/state/statecontainer.h"

#include <QHash>
#include <QString>

#include <optional>

namespace kelm {

// The metadata found for each series this run, by series item id: opening a series again, or
// asking for its metadata a second time, applies the remembered result without a lookup.
// Never stored, never cleared; used on the UI thread only.
class SeriesTmdbMemo : public StateHolderBase {
    Q_OBJECT
public:
    std::optional<TmdbResult> find(const QString &seriesId) const;
    void remember(const QString &seriesId, TmdbResult result);

private:
    QHash<QString, TmdbResult> m_results;
};

extern const Provider<SeriesTmdbMemo> seriesTmdbMemoProvider;

// The result's overview becomes the plot and its poster the cover, each only when the result
// has one.
void mergeSeriesTmdbInfo(SeriesInfo &info, const TmdbResult &result);

} // namespace kelm
