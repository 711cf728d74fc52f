#pragma once

// The state container: one per process, created by the start-up and kept for its lifetime.
//
// - A *provider* is a static descriptor (name + create function) of a piece of global state.
// - Reading a provider creates its *holder* on first use; a creation that fails is remembered
//   and given to every reader until the provider is refreshed.
// - A holder publishes a new immutable value on every change (never changes one in place) and
//   then notifies. Holders that store their value write through to their box without waiting.
// - *Derived* holders compute their value from other providers and recompute whenever one of
//   them publishes or is refreshed.
// - `refresh` discards a holder; the next read creates it again (e.g. after a restore).
// - Watching goes through the container, not the holder, so a watcher survives a refresh.

#include "core/result.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kelm {

class StateContainer;
class BoxStore;

// Base of every holder: the notification part, shared with QML (NOTIFY changed).
class StateHolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StateHolderBase() override = default;

Q_SIGNALS:
    void changed();
};

// A holder of immutable values of T.
template <typename T>
class StateHolder : public StateHolderBase {
public:
    using ValueType = T;

    explicit StateHolder(T initial = T{}) : m_value(std::make_shared<const T>(std::move(initial))) {}

    const T &value() const { return *m_value; }
    // A reference that stays valid after later publishes (cheap to hand to workers).
    std::shared_ptr<const T> snapshot() const { return m_value; }

    void publish(T value)
    {
        m_value = std::make_shared<const T>(std::move(value));
        Q_EMIT changed();
    }

private:
    std::shared_ptr<const T> m_value;
};

// Descriptor of a piece of global state. Define providers as `inline const Provider<H> x{...}`
// at namespace scope; their address is their identity.
template <typename H>
struct Provider {
    using Holder = H;
    const char *name;
    std::function<Result<std::unique_ptr<H>>(StateContainer &)> create;
};

class StateContainer : public QObject {
    Q_OBJECT
public:
    explicit StateContainer(QObject *parent = nullptr);
    ~StateContainer() override;

    // The container of this process (the last one constructed and still alive).
    static StateContainer *current();

    // The box store the holders read and write through to (owned by the start-up).
    void setBoxStore(BoxStore *store) { m_boxStore = store; }
    BoxStore *boxStore() const { return m_boxStore; }

    // The provider's holder, created on first read; the creation's error otherwise.
    template <typename H>
    Result<H *> read(const Provider<H> &provider)
    {
        Entry &e = entryFor(&provider);
        if (!e.holder && !e.error) {
            Result<std::unique_ptr<H>> created = provider.create(*this);
            if (created) {
                e.holder = std::move(created.value());
                attach(&provider, e);
            } else {
                e.error = created.error();
            }
        }
        if (e.error)
            return *e.error;
        return static_cast<H *>(e.holder.get());
    }

    // Like read, for callers that know the provider cannot fail to create.
    template <typename H>
    H &get(const Provider<H> &provider)
    {
        Result<H *> r = read(provider);
        if (!r)
            qFatal("provider %s failed to create: %s", provider.name, qPrintable(r.errorMessage()));
        return *r.value();
    }

    template <typename H>
    bool isCreated(const Provider<H> &provider) const
    {
        auto it = m_entries.find(&provider);
        return it != m_entries.end() && it->second.holder;
    }

    // Discards the holder (or the remembered error); watchers are told, and the next read
    // creates a fresh holder.
    template <typename H>
    void refresh(const Provider<H> &provider)
    {
        refreshKey(&provider);
    }

    // Calls `onChange` (on `context`'s thread, tied to its lifetime) whenever the provider's
    // holder publishes or the provider is refreshed.
    template <typename H>
    void watch(const Provider<H> &provider, QObject *context, std::function<void()> onChange)
    {
        entryFor(&provider).watchers.push_back({QPointer<QObject>(context), std::move(onChange)});
    }

private:
    struct Watcher {
        QPointer<QObject> context;
        std::function<void()> onChange;
    };
    struct Entry {
        std::unique_ptr<StateHolderBase> holder;
        std::optional<Error> error;
        std::vector<Watcher> watchers;
    };

    Entry &entryFor(const void *key) { return m_entries[key]; }
    void attach(const void *key, Entry &entry);
    void refreshKey(const void *key);
    void notifyWatchers(const void *key);

    std::unordered_map<const void *, Entry> m_entries;
    BoxStore *m_boxStore = nullptr;
};

// A holder whose value is computed from other providers; it watches them and recomputes
// (and publishes) whenever one of them changes.
template <typename T>
class DerivedHolder : public StateHolder<T> {
public:
    using Compute = std::function<T(StateContainer &)>;

    DerivedHolder(StateContainer &container, Compute compute)
        : StateHolder<T>(compute(container)), m_container(container), m_compute(std::move(compute))
    {
    }

    template <typename H>
    DerivedHolder &dependsOn(const Provider<H> &source)
    {
        m_container.watch(source, this, [this] { this->publish(m_compute(m_container)); });
        return *this;
    }

private:
    StateContainer &m_container;
    Compute m_compute;
};

// Builds a provider of a derived value from its sources.
template <typename T, typename... Sources>
Provider<DerivedHolder<T>> derivedProvider(const char *name,
                                           std::function<T(StateContainer &)> compute,
                                           const Provider<Sources> &...sources)
{
    return Provider<DerivedHolder<T>>{
        name, [compute, &sources...](StateContainer &c) -> Result<std::unique_ptr<DerivedHolder<T>>> {
            auto holder = std::make_unique<DerivedHolder<T>>(c, compute);
            (holder->dependsOn(sources), ...);
            return holder;
        }};
}

} // namespace kelm
