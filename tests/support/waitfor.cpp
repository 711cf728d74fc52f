#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QTimer>

namespace kelm::test {

::testing::AssertionResult waitFor(const std::function<bool()> &predicate, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!predicate()) {
        if (clock.elapsed() >= timeout.count())
            return ::testing::AssertionFailure() << "condition not met within " << timeout.count() << " ms";
        // A short nested loop rather than processEvents(): it sleeps until an event or the
        // timer instead of burning a core.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return ::testing::AssertionSuccess();
}

void spinFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace detail {

bool execUntil(QEventLoop &loop, const bool &done, std::chrono::milliseconds timeout)
{
    if (done)
        return true;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout);
    loop.exec();
    return done;
}

} // namespace detail

} // namespace kelm::test
