/*
 * Defines the log category that the organiser's messages are filtered by.
 */
#include "features/organiser/logging.h"

Q_LOGGING_CATEGORY(lcOrganiser, "kelm.organiser")
