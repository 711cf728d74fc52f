#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kelm {

// The one background thread that does the file work of every box of a store, one task at
// a time and in the order the tasks were posted. Each task is tagged with its box so that
// one box's queue can be waited for.
class BoxWriter {
public:
    BoxWriter();
    ~BoxWriter(); // runs what is queued, then stops
    BoxWriter(const BoxWriter &) = delete;
    BoxWriter &operator=(const BoxWriter &) = delete;

    void post(const void *tag, std::function<void()> task);
    // Blocks until no task of this tag (of any tag when null) is queued or running.
    void wait(const void *tag = nullptr);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::pair<const void *, std::function<void()>>> m_queue;
    std::unordered_map<const void *, int> m_pending;
    int m_total = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kelm
