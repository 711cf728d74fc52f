/*
 * Answers a request to play with a warning in the log and an error in the message bar; the list
 * and the index serve the log line, and no route is pushed on the navigator.
 */
#include "composition/player/playerseam.h"

#include "composition/logging.h"
#include "core/navigation/navigator.h"

namespace kelm {

namespace {

class PendingPlayer final : public PlayerSeam {
public:
    void openPlayer(Navigator &navigator, ContentList items, int index) override
    {
        qCWarning(lcApp).noquote() << QStringLiteral("⚠️ Lecteur: player not available yet (%1 éléments, index %2)")
                                          .arg(items.size())
                                          .arg(index);
        navigator.showMessage(QStringLiteral("Error: Exception: player not available yet"), MessageKind::Error);
    }
};

} // namespace

std::shared_ptr<PlayerSeam> pendingPlayer()
{
    return std::make_shared<PendingPlayer>();
}

} // namespace kelm
