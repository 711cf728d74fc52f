#pragma once

namespace kelm {

class StateContainer;

// At start-up: the schedule holder with its check, so that records stored by an earlier run
// begin without any screen having been opened, and the download queue, so that jobs left
// queued go on.
void startRecordingHolders(StateContainer &container);

// On every way out of the application (quit, closed window, installer, termination signal),
// before the holders go: the running recording and download are finished, waiting for
// ffmpeg to write the end of its file, and scheduled records that were recording go back to
// pending, so that a start within their window records the rest.
void finishRecordingWork(StateContainer &container);

} // namespace kelm
