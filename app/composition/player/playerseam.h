#pragma once

#include "core/records/contentitem.h"

#include <memory>

namespace kelm {

class Navigator;

// Where the navigator sends a request to play: the player screen once the playback area has
// one, and until then a stand-in that says so in the message bar.
class PlayerSeam {
public:
    virtual ~PlayerSeam() = default;
    virtual void openPlayer(Navigator &navigator, ContentList items, int index) = 0;
};

// Answers every request with the error message "player not available yet".
std::shared_ptr<PlayerSeam> pendingPlayer();

} // namespace kelm
