#include "core/settings/settingsgroup.h"

#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"

namespace kelm {

SettingsGroup::SettingsGroup(StateContainer *container, QObject *parent) : QObject(parent), m_container(container)
{
    if (!m_container)
        return;
    // Through the container: the watch outlives a new state holder (after a restore).
    m_container->watch(settingsProvider, this, [this] { Q_EMIT changed(); });
    if (Result<Box *> box = Settings::of(*m_container).box())
        (*box)->watch(this, [this](const std::vector<BoxKey> &) { Q_EMIT changed(); });
}

SettingsNotifier *SettingsGroup::state() const
{
    if (!m_container)
        return nullptr;
    Result<SettingsNotifier *> holder = m_container->read(settingsProvider);
    return holder ? *holder : nullptr;
}

} // namespace kelm
