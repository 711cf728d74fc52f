/*
 * Swaps the TZ variable for the object's lifetime.
 */
#include "support/scopedtimezone.h"

#include <QtGlobal>

#include <ctime>

namespace kelm::test {

ScopedTimeZone::ScopedTimeZone(const char *zone)
    : m_before(qgetenv("TZ")), m_hadBefore(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    // qgetenv() returns empty for an unset variable too, hence the separate flag.
    if (m_hadBefore)
        qputenv("TZ", m_before);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace kelm::test
