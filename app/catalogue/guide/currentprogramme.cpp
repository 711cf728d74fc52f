#include "catalogue/guide/currentprogramme.h"

#include "catalogue/guide/epgprovider.h"
#include "catalogue/guide/programmelookup.h"

namespace kelm {

CurrentProgramme::CurrentProgramme(StateContainer &container, ContentItem item, const Clock &clock, QObject *parent)
    : QObject(parent), m_container(container), m_item(std::move(item)), m_clock(clock)
{
    // Watching through the container keeps working when the notifier is replaced.
    m_container.watch(epgProvider, this, [this] { recompute(); });
    recompute();
}

void CurrentProgramme::recompute()
{
    Result<EpgNotifier *> notifier = m_container.read(epgProvider);
    m_value = notifier ? currentProgrammeFor((*notifier)->state(), m_item, m_clock) : std::nullopt;
    Q_EMIT changed();
}

} // namespace kelm
