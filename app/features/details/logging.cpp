/*
 * Defines the logging category that the series page's warnings go through.
 */
#include "features/details/logging.h"

Q_LOGGING_CATEGORY(lcDetails, "kelm.details")
