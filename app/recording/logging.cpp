#include "recording/logging.h"

Q_LOGGING_CATEGORY(lcRecording, "kelm.recording")
