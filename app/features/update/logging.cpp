/*
 * Defines the log category that the update code writes to.
 */
#include "features/update/logging.h"

Q_LOGGING_CATEGORY(lcUpdate, "kelm.update")
