#pragma once

namespace kelm {

struct PopoutArguments;

// The whole UI of a pop-out process: its window over the channels of the command line, until
// the close icon or the window's closing ends it. Opens no box and reads no setting; returns
// the exit code.
int runPopoutWindow(const PopoutArguments &arguments);

} // namespace kelm
