#include "core/state/statecontainer.h"

namespace kelm {

namespace {
StateContainer *g_current = nullptr;
}

StateContainer::StateContainer(QObject *parent) : QObject(parent)
{
    g_current = this;
}

StateContainer::~StateContainer()
{
    // Holders may watch each other; drop the watchers first so no callback runs mid-teardown.
    for (auto &[key, entry] : m_entries)
        entry.watchers.clear();
    m_entries.clear();
    if (g_current == this)
        g_current = nullptr;
}

StateContainer *StateContainer::current()
{
    return g_current;
}

void StateContainer::attach(const void *key, Entry &entry)
{
    connect(entry.holder.get(), &StateHolderBase::changed, this, [this, key] { notifyWatchers(key); });
}

void StateContainer::refreshKey(const void *key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // The old holder may be the sender of the current signal: delete it later. Until then it is
    // the container's child, so it goes with the container at the latest, and a call it queued
    // for itself never runs against a container that is gone.
    if (it->second.holder) {
        StateHolderBase *old = it->second.holder.release();
        disconnect(old, nullptr, this, nullptr);
        old->setParent(this);
        old->deleteLater();
    }
    it->second.error.reset();
    notifyWatchers(key);
}

void StateContainer::notifyWatchers(const void *key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Copy: a callback may add watchers or read other providers (which may rehash the map).
    std::vector<Watcher> watchers = it->second.watchers;
    bool anyGone = false;
    for (const Watcher &w : watchers) {
        if (w.context)
            w.onChange();
        else
            anyGone = true;
    }
    if (anyGone) {
        auto again = m_entries.find(key);
        if (again != m_entries.end())
            std::erase_if(again->second.watchers, [](const Watcher &w) { return !w.context; });
    }
}

} // namespace kelm
