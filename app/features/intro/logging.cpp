/*
 * Defines the logging category that filter rules address as "kelm.intro".
 */
#include "features/intro/logging.h"

Q_LOGGING_CATEGORY(lcIntro, "kelm.intro")
