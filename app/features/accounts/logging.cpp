/*
 * Defines the log category used by the account controllers.
 */
#include "features/accounts/logging.h"

Q_LOGGING_CATEGORY(lcAccounts, "kelm.accounts")
