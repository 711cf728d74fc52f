#pragma once

class QThreadPool;

namespace kelm {

// How many threads the worker pools that follow the machine use: one per core, or the number
// that KELM_WORKER_THREADS gives. KELM_WORKER_THREADS=1 turns this machine into a one-core
// one, which proves that no thread ever waits on work that no pool thread is left to run.
// Qt's global pool gets the same limit as soon as the application object exists.
int workerThreadCount();

// The pool for work that runs for seconds (reading or writing a whole guide): Qt's global pool
// stays free for short jobs, among them Qt's own painting, which waits for its pool jobs while
// the window waits for the painting. Same size as the other pools.
QThreadPool *longWorkPool();

} // namespace kelm
