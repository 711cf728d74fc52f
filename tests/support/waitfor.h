#pragma once

#include "support/qtprinters.h"

#include <QCoroTask>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace kelm::test {

// Spins the calling thread's event loop until `predicate` holds or the time runs out:
//   ASSERT_TRUE(waitFor([&] { return model.rowCount() == 3; }));
[[nodiscard]] ::testing::AssertionResult waitFor(const std::function<bool()> &predicate,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the event loop for this long, for checks that something does NOT happen.
void spinFor(std::chrono::milliseconds duration);

namespace detail {

template <typename T>
struct TaskSlot {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template <>
struct TaskSlot<void> {
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

// The slot is shared so that a coroutine finishing after its waiter gave up writes into live memory.
template <typename T>
QCoro::Task<> driveTask(QCoro::Task<T> task, std::shared_ptr<TaskSlot<T>> slot)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            slot->value.emplace(co_await task);
    } catch (...) {
        slot->error = std::current_exception();
    }
    slot->done = true;
    if (slot->loop)
        slot->loop->quit();
}

// Runs `loop` until `*done` or the time-out; true when done.
bool execUntil(QEventLoop &loop, const bool &done, std::chrono::milliseconds timeout);

} // namespace detail

// Runs a coroutine to completion on the calling thread's event loop. Nothing (or false for a
// void task) when it has not finished within `timeout`; the coroutine then goes on detached.
template <typename T>
auto tryRunTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    auto slot = std::make_shared<detail::TaskSlot<T>>();
    QEventLoop loop;
    slot->loop = &loop;
    detail::driveTask(std::move(task), slot);
    const bool finished = detail::execUntil(loop, slot->done, timeout);
    slot->loop = nullptr;
    if (slot->error)
        std::rethrow_exception(slot->error);
    if constexpr (std::is_void_v<T>)
        return finished;
    else
        return finished ? std::move(slot->value) : std::optional<T>();
}

// Runs a coroutine to completion and returns its result:
//   const auto reply = runTask(kelm::httpGet(client, QUrl(server.url("/a"))));
// A coroutine that does not finish in time throws, which fails the running test with a clear
// message instead of hanging the whole test program.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    auto result = tryRunTask(std::move(task), timeout);
    if constexpr (std::is_void_v<T>) {
        if (!result)
            throw std::runtime_error("runTask: coroutine did not finish within "
                                     + std::to_string(timeout.count()) + " ms");
    } else {
        if (!result)
            throw std::runtime_error("runTask: coroutine did not finish within "
                                     + std::to_string(timeout.count()) + " ms");
        return std::move(*result);
    }
}

} // namespace kelm::test
