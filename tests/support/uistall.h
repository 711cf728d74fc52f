#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace kelm::test {

// The longest time the calling thread went without turning its event loop while `run` ran (it
// must spin the loop itself, as runTask does): what a user would see as a frozen window.
template <typename F>
qint64 longestStallMs(F &&run)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    run();
    longest = std::max(longest, clock.elapsed() - last);
    return longest;
}

} // namespace kelm::test
