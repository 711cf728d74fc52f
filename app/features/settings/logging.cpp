/*
 * Defines the logging category that the settings code reports its warnings under.
 */
#include "features/settings/logging.h"

Q_LOGGING_CATEGORY(lcSettings, "kelm.settings")
