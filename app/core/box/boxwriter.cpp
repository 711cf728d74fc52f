/*
 * Runs posted tasks one by one on a single thread. post() queues a task and counts it under its
 * tag, run() executes it outside the lock and then lowers the counts, and wait() sleeps until they
 * reach zero.
 */
#include "core/box/boxwriter.h"

#include "core/logging.h"

#include <exception>

namespace kelm {

BoxWriter::BoxWriter() : m_thread([this] { run(); }) {}

BoxWriter::~BoxWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void BoxWriter::post(const void *tag, std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(tag, std::move(task));
        ++m_pending[tag];
        ++m_total;
    }
    m_wake.notify_one();
}

// A task must not wait for its own tag or for all: it counts as pending until it returns, so the
// wait would never end.
void BoxWriter::wait(const void *tag)
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] {
        if (!tag)
            return m_total == 0;
        auto it = m_pending.find(tag);
        return it == m_pending.end();
    });
}

void BoxWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        // Checked instead of m_stopping, so tasks still queued at shutdown run first.
        if (m_queue.empty())
            return; // stopping with nothing left
        auto [tag, task] = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // An exception leaving the thread's function would terminate the program.
        try {
            task();
        } catch (const std::exception &e) {
            qCCritical(lcCore) << "❌ Box: tâche d'écriture interrompue:" << e.what();
        } catch (...) {
            qCCritical(lcCore) << "❌ Box: tâche d'écriture interrompue";
        }
        task = nullptr; // drop captured state before the waiters wake
        lock.lock();
        if (--m_pending[tag] == 0)
            m_pending.erase(tag);
        --m_total;
        m_done.notify_all();
    }
}

} // namespace kelm
