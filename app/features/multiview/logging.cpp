/*
 * Defines the logging category that filter rules address as "kelm.multiview".
 */
#include "features/multiview/logging.h"

Q_LOGGING_CATEGORY(lcMultiView, "kelm.multiview")
