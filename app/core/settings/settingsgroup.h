#pragma once

#include "core/settings/settingchoices.h"
#include "core/settings/settings.h"

#include <QObject>
#include <QPointer>

namespace kelm {

class SettingsNotifier;
class StateContainer;

// Base of the settings' QML faces, one type per group of settings (GeneralSettings,
// PlayerSettings): typed properties read and written through the key descriptors. A setting
// that is part of SettingsState changes through SettingsNotifier, which writes the key and
// publishes the new state in one step, so state and box never disagree. `changed` follows
// every writer: settingsBox and the published state.
class SettingsGroup : public QObject {
    Q_OBJECT

public:
    // Without a container every setting reads its default and nothing is stored.
    explicit SettingsGroup(StateContainer *container, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

protected:
    StateContainer *container() const { return m_container; }

    template <typename T>
    T value(const Setting<T> &key) const
    {
        return m_container ? Settings::of(*m_container).value(key) : key.fallback;
    }

    template <typename T>
    void store(const Setting<T> &key, typename Setting<T>::Stored stored) const
    {
        if (m_container)
            (void)Settings::of(*m_container).write(key, std::move(stored));
    }

    // Stores the value of the entry at `index`; an index outside the list stores nothing.
    template <typename T>
    void storeChoice(const Setting<T> &key, const std::vector<SettingChoice> &choices, int index) const
    {
        const QVariant chosen = choiceValueAt(choices, index);
        if (chosen.isValid())
            store(key, chosen.value<typename Setting<T>::Stored>());
    }

    // The holder of SettingsState; null when it cannot be made (a settingsBox that is not open,
    // or a value of another kind under one of its keys). Its settings then read their default.
    SettingsNotifier *state() const;

private:
    QPointer<StateContainer> m_container;
};

} // namespace kelm
