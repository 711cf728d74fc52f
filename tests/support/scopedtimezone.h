#pragma once

#include <QByteArray>

namespace kelm::test {

// The viewer's time zone for the life of the object: sets TZ (an IANA name such as
// "Europe/Paris") and restores the one before. Local-time conversions follow at once. The
// environment is process-wide: do not hold two of these on different threads at once.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    QByteArray m_before;
    bool m_hadBefore = false;
};

} // namespace kelm::test
