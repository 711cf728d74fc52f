/*
 * Defines the category under which the catalogue's log messages are filtered.
 */
#include "catalogue/logging.h"

Q_LOGGING_CATEGORY(lcCatalogue, "kelm.catalogue")
