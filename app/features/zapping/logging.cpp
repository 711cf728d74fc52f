/*
 * Defines the logging category that the zapping code writes to.
 */
#include "features/zapping/logging.h"

Q_LOGGING_CATEGORY(lcZapping, "kelm.zapping")
