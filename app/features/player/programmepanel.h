#pragma once

#include "catalogue/guide/currentprogramme.h"
#include "catalogue/guide/guidestate.h"
#include "core/records/epgprogramme.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelm {

// The programme panel of the player's side panel, as a value: what it shows for a channel at
// one instant.
struct ProgrammePanelView {
    enum class State { Loading, Error, NoGuide, NoProgramme, List };
    // A programme that starts exactly now is coming.
    enum class Timing { Past, Current, Coming };
    struct Card {
        EpgProgramme programme;
        Timing timing = Timing::Coming;
        qint64 lengthMinutes = 0;
        double progress = 0; // programmeProgress, for the current one
    };

    State state = State::Loading;
    std::vector<Card> cards; // by start time; only for List
};

// Loading or error as the guide says; no guide for a channel without an epg id (even when the
// guide has its name); no programme when the guide has none under the id; otherwise every
// programme that ends after now minus two hours (strictly), by start time.
ProgrammePanelView programmePanelView(const GuideState &guide, const std::optional<QString> &epgId, qint64 nowMs);


} // namespace kelm
