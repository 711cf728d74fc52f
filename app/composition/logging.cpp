/*
 * Defines the logging category whose messages appear under kelm.app.
 */
#include "composition/logging.h"

Q_LOGGING_CATEGORY(lcApp, "kelm.app")
