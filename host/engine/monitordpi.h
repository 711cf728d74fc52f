#pragma once

namespace kelm::engine {

// The effective DPI the system gives a monitor (an HMONITOR), looked up at run time so the
// program still starts where the call is missing; 0 when unknown or off Windows.
unsigned int systemMonitorDpi(void *monitor);

} // namespace kelm::engine
