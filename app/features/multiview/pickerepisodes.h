#pragma once

#include "catalogue/details/seriesdata.h"
#include "core/records/contentitem.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace kelm {

// The episodes of one series as the source picker lists them: every season's episodes in one
// list, seasons in their order, each made into the same item the series page plays (its own
// address, else the address on the server of the account the episodes were loaded from).
class PickerEpisodes {
public:
    // None when the load failed or found no episode: the picker then stays as it was.
    static std::optional<PickerEpisodes> from(ContentItemPtr series, SeriesEpisodeLoad load);

    const ContentItemPtr &series() const { return m_series; }
    int count() const { return int(m_episodes.size()); }
    // One a row, titled as the series page titles it ("S2 E5 - Le retour"): the seasons follow
    // each other in one list, so each row names its own.
    QStringList rowTexts() const;
    // The slot's item for a row; null outside the list or for an episode without an address.
    ContentItemPtr itemAt(int row) const;

private:
    ContentItemPtr m_series;
    std::vector<SeriesEpisode> m_episodes;
    std::optional<XtreamAccount> m_account;
};

} // namespace kelm
