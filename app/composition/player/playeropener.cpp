/*
 * Turns a request to play into a player route pushed on the navigator, or into a logged warning
 * and an error message when the list has nothing at the index.
 */
#include "composition/player/playeropener.h"

#include "composition/logging.h"
#include "core/navigation/navigator.h"
#include "playback/player/playercontroller.h"

namespace kelm {

namespace {

class PlayerScreenOpener final : public PlayerOpener {
public:
    void openPlayer(Navigator &navigator, ContentList items, int index) override
    {
        std::erase(items, nullptr);
        // The null entries are gone by now, so a list of nulls alone counts as empty. With three
        // items left, indexes 0 to 2 pass and 3 is refused.
        if (items.empty() || index < 0 || index >= int(items.size())) {
            qCWarning(lcApp).noquote() << QStringLiteral("⚠️ Lecteur: rien à lire (%1 éléments, index %2)")
                                              .arg(items.size())
                                              .arg(index);
            navigator.showMessage(QStringLiteral("Error: Exception: nothing to play"), MessageKind::Error);
            return;
        }
        navigator.push(Route{QStringLiteral("Kelm.Playback"), QStringLiteral("PlayerScreen"),
                             {{QStringLiteral("playlist"), QVariant::fromValue(std::move(items))},
                              {QStringLiteral("startIndex"), index}}});
    }
};

} // namespace

std::shared_ptr<PlayerOpener> playerScreenOpener()
{
    return std::make_shared<PlayerScreenOpener>();
}

} // namespace kelm
