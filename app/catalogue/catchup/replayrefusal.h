#pragma once

#include <QString>

namespace kelm {

// Why a replay is not opened. The screens show the first two in a short bar; the others end
// the action silently, as a replay the server could not play would only fail later.
enum class ReplayRefusal {
    NotStarted,    // the programme starts later
    NotInArchive,  // the channel keeps no archive, or not that far back
    NoAccount,     // no server to ask: neither the channel nor the settings name one
    NoTimes,       // an archive entry without a readable start or end
    NothingToPlay, // no programme between the chosen one and now
};

// The UI text key of the bar the screens show for a refusal the user is told about; empty for
// the others.
QString replayRefusalTextKey(ReplayRefusal refusal);

} // namespace kelm
