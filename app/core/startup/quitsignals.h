#pragma once

namespace kelm {

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so that the
// start-up's exit path (which waits for queued box writes) runs instead of a hard kill.
void quitEventLoopOnTerminationSignals();

// Whether such a signal has arrived (it may come before the event loop runs).
bool terminationRequested();

} // namespace kelm
