#include "features/popout/logging.h"

Q_LOGGING_CATEGORY(lcPopout, "kelm.popout")
