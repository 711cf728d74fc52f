/*
 * Hands playback over to a screen pushed on the navigator, the guide or the archive, after
 * toggling the session's playback. The guide is a coroutine that waits for a result and then
 * restarts playback from it. The archive is pushed without waiting for a result.
 */
#include "features/player/playerguidepicker.h"

#include "catalogue/catchup/archivewindow.h"
#include "core/navigation/navigator.h"
#include "features/player/logging.h"
#include "playback/session/playbacksession.h"

namespace kelm {

QCoro::Task<void> pickChannelFromGuide(QPointer<PlaybackSession> session)
{
    if (!session || !session->currentItem())
        co_return;
    session->togglePlayback();
    QCoro::Task<std::optional<QVariant>> picking = navigator().pushForResult(Routes::guidePicker(session->currentItem()));
    // The session can be closed or destroyed during this wait, so the QPointer is tested again and
    // the current item is read afresh below.
    const std::optional<QVariant> result = co_await std::move(picking);
    if (!session || session->isClosed())
        co_return;
    const ContentList picked = result ? result->value<ContentList>() : ContentList();
    const ContentItemPtr current = session->currentItem();
    // Channels are compared by id, not by pointer. A missing result became an empty list above and
    // so falls through to the replay.
    if (!picked.empty() && picked.front() && (!current || picked.front()->id != current->id)) {
        qCInfo(lcPlayer).noquote() << QStringLiteral("📺 Guide: chaîne choisie");
        session->playPickedItem(picked.front());
        co_return;
    }
    // Nothing picked, or the same channel: the list's item again, under a new address.
    session->playItemAt(session->index());
}

bool offersCatchup(const ContentItem *item)
{
    return item && hasCatchup(*item);
}

void openCatchupOf(PlaybackSession &session)
{
    const ContentItemPtr item = session.currentItem();
    if (!offersCatchup(item.get()))
        return;
    session.togglePlayback();
    navigator().push(Routes::catchup(item));
}

} // namespace kelm
