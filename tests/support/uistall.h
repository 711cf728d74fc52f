#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace kelm::test {

// How long a thread has waited, runnable, for a core (Linux: the second field of its
// schedstat file, in ns); 0 where that is not known. The calling thread by default.
inline qint64 runQueueWaitMs(const QString &schedstat = QStringLiteral("/proc/thread-self/schedstat"))
{
    QFile stat(schedstat);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() / 1'000'000 : 0;
}

// The longest time the calling thread went without turning its event loop while `run` ran (it
// must spin the loop itself, as runTask does): what a user would see as a frozen window. Time
// the thread spent waiting for a core is left out: on a loaded machine that is the scheduler's
// doing, not the code's (a thread that blocks on a lock or a future sleeps, and still counts).
template <typename F>
qint64 longestStallMs(F &&run)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 lastWait = runQueueWaitMs();
    qint64 longest = 0;
    const auto gap = [&] {
        const qint64 now = clock.elapsed();
        const qint64 wait = runQueueWaitMs();
        longest = std::max(longest, (now - last) - (wait - lastWait));
        last = now;
        lastWait = wait;
    };
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, gap);
    tick.start();
    run();
    gap();
    return longest;
}

} // namespace kelm::test
