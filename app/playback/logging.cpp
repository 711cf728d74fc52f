/*
 * Defines the category under which playback messages are logged and filtered.
 */
#include "playback/logging.h"

Q_LOGGING_CATEGORY(lcPlayback, "kelm.playback")
