#pragma once

#include "core/clock.h"

#include <QDateTime>

#include <atomic>
#include <chrono>

namespace kelm::test {

// A clock that stands still until the test moves it. Thread-safe, so a worker reading it
// while the test advances it sees one value or the other, never a torn one.
class TestClock final : public kelm::Clock {
public:
    // 2026-01-15 12:00:00 UTC unless told otherwise: a fixed, unremarkable instant.
    static constexpr qint64 kDefaultStartMs = 1768478400000;

    explicit TestClock(qint64 startMs = kDefaultStartMs) : m_nowMs(startMs) {}
    explicit TestClock(const QDateTime &start) : m_nowMs(start.toMSecsSinceEpoch()) {}

    qint64 nowMs() const override { return m_nowMs.load(); }

    void setNowMs(qint64 ms) { m_nowMs.store(ms); }
    void set(const QDateTime &instant) { m_nowMs.store(instant.toMSecsSinceEpoch()); }
    // Negative durations move the clock back, as a user changing the system time would.
    void advance(std::chrono::milliseconds by) { m_nowMs.fetch_add(by.count()); }

private:
    std::atomic<qint64> m_nowMs;
};

} // namespace kelm::test
