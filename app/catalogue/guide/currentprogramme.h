#pragma once

#include "core/records/contentitem.h"
#include "core/records/epgprogramme.h"

#include <QObject>

#include <optional>

namespace kelm {

class Clock;
class StateContainer;

// One member of the now-playing lookup: the programme on air for one item. Computed when
// created and again whenever epgProvider publishes or is refreshed, not as time passes: a
// programme that ends stays the value until the guide changes.
class CurrentProgramme : public QObject {
    Q_OBJECT

public:
    CurrentProgramme(StateContainer &container, ContentItem item, const Clock &clock, QObject *parent = nullptr);

    const std::optional<EpgProgramme> &value() const { return m_value; }
    const ContentItem &item() const { return m_item; }

Q_SIGNALS:
    void changed();

private:
    void recompute();

    StateContainer &m_container;
    ContentItem m_item;
    const Clock &m_clock;
    std::optional<EpgProgramme> m_value;
};

} // namespace kelm
