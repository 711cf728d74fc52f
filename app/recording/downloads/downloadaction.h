#pragma once

#include "core/records/contentitem.h"
#include "core/result.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// The download action of a film or an episode, for every screen that offers it:
//   Downloads.enqueueItem(item)
// The item joins the download queue (downloadsProvider) and the message bar says so, or says
// "Error: " and why it could not (an address ffmpeg must not be given, for one), or that it is
// in the queue already.
class DownloadAction : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Downloads)
    QML_SINGLETON

public:
    using QObject::QObject;

    // `item`: a ContentItemPtr, or a map with the item's id, name, logo and url. True when the
    // job was queued.
    Q_INVOKABLE bool enqueueItem(const QVariant &item);

    // The same for C++ callers; gives the new job's id.
    static Result<QString> enqueueItem(StateContainer &container, const ContentItem &item);
    // Queues the item and says so in the message bar, or says why it could not; an item that
    // is waiting or downloading already is said to be so and not queued again. True unless
    // the queue refused it.
    static bool enqueueAndTell(StateContainer &container, const ContentItem &item);
    // The same for several items at once (a selection of episodes), each queued once, with one
    // message for them all. Gives how many joined the queue.
    static int enqueueAllAndTell(StateContainer &container, const ContentList &items);
};

} // namespace kelm
