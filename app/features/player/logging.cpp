/*
 * Defines the log category that the player's messages are filtered by.
 */
#include "features/player/logging.h"

Q_LOGGING_CATEGORY(lcPlayer, "kelm.player")
