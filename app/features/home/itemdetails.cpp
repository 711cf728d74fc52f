/*
 * Holds the process-wide ItemDetails and, until another is installed, a fallback that pushes the
 * player with the given list and index instead of showing a page.
 */
#include "features/home/itemdetails.h"

#include "core/navigation/navigator.h"
#include "core/records/itemkind.h"
#include "features/home/logging.h"

namespace kelm {

namespace {

class PlayWithoutDetails final : public ItemDetails {
public:
    void showItemDetails(ContentItemPtr item, int index, ContentList list) override
    {
        // A series is a container of episodes, not a stream: without its page there is nothing to play.
        if (item && item->kind() == ItemKind::Series) {
            qCInfo(lcHome).noquote() << "📺 Page de série indisponible: " + item->name;
            return;
        }
        qCInfo(lcHome).noquote() << "🎬 Fiche indisponible, lecture directe: " + (item ? item->name : QString());
        navigator().push(Routes::player(std::move(list), index));
    }
};

std::shared_ptr<ItemDetails> &installed()
{
    static std::shared_ptr<ItemDetails> details;
    return details;
}

} // namespace

ItemDetails &itemDetails()
{
    // Tested at each call, so installing a null pointer brings the fallback back at the next use.
    if (!installed())
        installed() = std::make_shared<PlayWithoutDetails>();
    return *installed();
}

void installItemDetails(std::shared_ptr<ItemDetails> details)
{
    // Releases the earlier object unless it is shared elsewhere, so a reference from itemDetails()
    // must not be kept across this.
    installed() = std::move(details);
}

} // namespace kelm
