#pragma once

namespace kelm {

// How many threads the worker pools that follow the machine use: one per core, or the number
// that KELM_WORKER_THREADS gives. KELM_WORKER_THREADS=1 turns this machine into a one-core
// one, which proves that no thread ever waits on work that no pool thread is left to run.
// Qt's global pool gets the same limit as soon as the application object exists.
int workerThreadCount();

} // namespace kelm
