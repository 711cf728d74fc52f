/*
 * Defines the one logging category the speed test writes its messages to.
 */
#include "features/speedtest/logging.h"

Q_LOGGING_CATEGORY(lcSpeedTest, "kelm.speedtest")
