/*
 * Defines the lcUi logging category, addressed in filter rules as kelm.ui.
 */
#include "ui/logging.h"

Q_LOGGING_CATEGORY(lcUi, "kelm.ui")
