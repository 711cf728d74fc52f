/*
 * Creates the schedule and download holders at start-up by reading their providers, and at closing
 * finishes only those holders that were created.
 */
#include "recording/recordinglifecycle.h"

#include "recording/downloads/downloadsnotifier.h"
#include "recording/recorder/recordingnotifier.h"
#include "recording/schedules/schedulesnotifier.h"

namespace kelm {

void startRecordingHolders(StateContainer &container)
{
    (void)container.read(schedulesProvider);
    (void)container.read(downloadsProvider);
}

void finishRecordingWork(StateContainer &container)
{
    if (container.isCreated(recordingProvider))
        container.get(recordingProvider).stopAndWait();
    // Comes after the recorder has stopped, because it puts the stopped records back to pending.
    if (container.isCreated(schedulesProvider))
        container.get(schedulesProvider).releaseRunningRecords();
    if (container.isCreated(downloadsProvider))
        container.get(downloadsProvider).stopAndWait();
}

} // namespace kelm
