#pragma once

#include "core/records/contentitem.h"

#include <memory>

namespace kelm {

class Navigator;

// Where the navigator sends a request to play: the player screen of the playback area, pushed
// as a route over the current screen.
class PlayerOpener {
public:
    virtual ~PlayerOpener() = default;
    virtual void openPlayer(Navigator &navigator, ContentList items, int index) = 0;
};

// Pushes PlayerScreen (Kelm.Playback) with the list and the start index. An empty list or an
// index outside it opens nothing and says so in the message bar.
std::shared_ptr<PlayerOpener> playerScreenOpener();

} // namespace kelm
