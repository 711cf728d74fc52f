#include "features/search/logging.h"

Q_LOGGING_CATEGORY(lcSearch, "kelm.search")
