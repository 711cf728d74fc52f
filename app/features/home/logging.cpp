/*
 * Defines the logging category that the home code writes to.
 */
#include "features/home/logging.h"

Q_LOGGING_CATEGORY(lcHome, "kelm.home")
