#pragma once

#include "core/box/box.h"
#include "core/result.h"
#include "core/settings/setting.h"

#include <QString>

namespace kelm {

class BoxStore;
class StateContainer;

// The one way to read and write settingsBox: every key through its descriptor (settingskeys.h).
// Reads are answered from memory at once; writes are started, not awaited, and the next read
// sees them at once. Cheap to copy: it only names the box store, and finds settingsBox at
// each call, so it follows the box being closed or opened again.
class Settings {
public:
    explicit Settings(BoxStore *store) : m_store(store) {}
    // The settings of the container's box store.
    static Settings of(const StateContainer &container);

    // The stored value, or the key's default when it is absent. A value of another kind is an
    // error for a strict key and gives the default for a lenient one. A settingsBox that is not
    // open is an error.
    template <typename T>
    Result<T> read(const Setting<T> &key) const
    {
        Result<std::optional<BoxValue>> stored = storedValue(key.name);
        if (!stored)
            return stored.error();
        if (!*stored)
            return key.fallback;
        if (!SettingKind<T>::matches(**stored, key.mode)) {
            if (key.mode == SettingRead::Strict)
                return wrongKind(key.name, SettingKind<T>::name);
            return key.fallback;
        }
        return SettingKind<T>::from(**stored);
    }

    // read(), or the key's default when the read fails (the failure is logged). For readers that
    // carry on with the default whatever happened, such as the UI language or the accent colour.
    template <typename T>
    T value(const Setting<T> &key) const
    {
        Result<T> r = read(key);
        if (r)
            return std::move(r).value();
        logReadFailure(key.name, r.errorMessage());
        return key.fallback;
    }

    // Whether the key is stored at all.
    template <typename T>
    Result<bool> contains(const Setting<T> &key) const
    {
        Result<std::optional<BoxValue>> stored = storedValue(key.name);
        if (!stored)
            return stored.error();
        return stored->has_value();
    }

    // Puts the value in the key's kind. The write is not awaited by most callers; a failure is
    // logged here, and the returned future says when it reached the file.
    template <typename T>
    BoxWrite write(const Setting<T> &key, typename Setting<T>::Stored value) const
    {
        return writeValue(key.name, SettingKind<T>::to(std::move(value)));
    }

    // Deletes the key; its readers get the default again.
    template <typename T>
    BoxWrite remove(const Setting<T> &key) const
    {
        return removeKey(key.name);
    }

    // The open settingsBox, or the box store's error.
    Result<Box *> box() const;

private:
    Result<std::optional<BoxValue>> storedValue(const QString &name) const;
    BoxWrite writeValue(const QString &name, BoxValue value) const;
    BoxWrite removeKey(const QString &name) const;
    static Error wrongKind(const QString &name, const char *kind);
    static void logReadFailure(const QString &name, const QString &error);

    BoxStore *m_store;
};

} // namespace kelm
