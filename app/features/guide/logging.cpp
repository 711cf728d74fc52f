/*
 * Defines the guide's log category, which Qt's logging rules can filter as kelm.guide.
 */
#include "features/guide/logging.h"

Q_LOGGING_CATEGORY(lcGuide, "kelm.guide")
