#pragma once

#include "core/state/statecontainer.h"

#include <QMetaObject>

#include <concepts>
#include <functional>
#include <memory>
#include <vector>

namespace kelm {

// A derived value that is costly to compute (a pass over the whole catalogue), for lists that
// screens watch.
//
// - Never stale: reading the value first checks whether a source published (or was refreshed)
//   since the last computation, and recomputes once when one did.
// - Coalesced: the watchers hear of a burst of source changes once, from the event loop, after
//   the burst; a watcher that reads the value then sees all of the burst.
// - Quiet on equal results: a recomputation equal to the published value keeps the old snapshot
//   and tells nobody.
//
// Staleness is judged by the identity of the sources' snapshots (kept alive, so an address is
// never reused under our feet), which keeps chains of computed holders consistent whatever
// order the container runs its watchers in.
template <typename T>
class ComputedHolder : public StateHolderBase {
public:
    using ValueType = T;
    using Compute = std::function<T(StateContainer &)>;

    ComputedHolder(StateContainer &container, Compute compute)
        : m_container(container), m_compute(std::move(compute))
    {
    }

    const T &value() const { return *snapshot(); }
    std::shared_ptr<const T> snapshot() const
    {
        bringUpToDate();
        return m_value;
    }

    template <typename H>
    ComputedHolder &dependsOn(const Provider<H> &source)
    {
        StateContainer &c = m_container;
        m_sources.push_back([&c, &source]() -> std::shared_ptr<const void> {
            Result<H *> holder = c.read(source);
            return holder ? std::shared_ptr<const void>(holder.value()->snapshot()) : nullptr;
        });
        m_container.watch(source, this, [this] { scheduleNotify(); });
        return *this;
    }

    // How many times the value was computed (for tests and benchmarks).
    int computeCount() const { return m_computeCount; }

private:
    void bringUpToDate() const
    {
        std::vector<std::shared_ptr<const void>> stamps;
        stamps.reserve(m_sources.size());
        for (const auto &source : m_sources)
            stamps.push_back(source());
        if (m_value && stamps == m_stamps)
            return;
        T next = m_compute(m_container);
        ++m_computeCount;
        m_stamps = std::move(stamps);
        if constexpr (std::equality_comparable<T>) {
            if (m_value && *m_value == next)
                return;
        }
        const bool first = !m_value;
        m_value = std::make_shared<const T>(std::move(next));
        ++m_version;
        if (first)
            m_notifiedVersion = m_version; // nobody can have seen an older value
    }

    void scheduleNotify()
    {
        if (m_notifyPending)
            return;
        m_notifyPending = true;
        QMetaObject::invokeMethod(this, [this] { notifyIfChanged(); }, Qt::QueuedConnection);
    }

    void notifyIfChanged()
    {
        m_notifyPending = false;
        bringUpToDate();
        if (m_version == m_notifiedVersion)
            return;
        m_notifiedVersion = m_version;
        Q_EMIT changed();
    }

    StateContainer &m_container;
    Compute m_compute;
    std::vector<std::function<std::shared_ptr<const void>()>> m_sources;
    mutable std::vector<std::shared_ptr<const void>> m_stamps;
    mutable std::shared_ptr<const T> m_value;
    mutable quint64 m_version = 0;
    mutable quint64 m_notifiedVersion = 0;
    mutable int m_computeCount = 0;
    bool m_notifyPending = false;
};

// Builds a provider of a computed value; `sources` must name every provider `compute` reads.
template <typename T, typename... Sources>
Provider<ComputedHolder<T>> computedProvider(const char *name,
                                             std::function<T(StateContainer &)> compute,
                                             const Provider<Sources> &...sources)
{
    return Provider<ComputedHolder<T>>{
        name, [compute, &sources...](StateContainer &c) -> Result<std::unique_ptr<ComputedHolder<T>>> {
            auto holder = std::make_unique<ComputedHolder<T>>(c, compute);
            (holder->dependsOn(sources), ...);
            return holder;
        }};
}

} // namespace kelm
