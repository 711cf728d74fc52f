#pragma once

#include "core/clock.h"
#include "core/resume/resumeentry.h"
#include "core/result.h"
#include "core/state/statecontainer.h"

namespace kelm {

class Box;
class BoxStore;

// Holds the saved playback positions: item id to ResumeEntry, loaded once from resumeBox.
// Every change publishes a new map, then writes through to resumeBox without waiting.
// The player adds its saves here; the catalogue's continue-watching row reads the map.
class ResumeNotifier : public StateHolder<ResumeMap> {
    Q_OBJECT
public:
    // `store` may be null (no data folder): the map then stays empty and nothing is written.
    explicit ResumeNotifier(BoxStore *store, const Clock &clock = systemClock());

    // state := every readable entry of resumeBox; unreadable values are skipped, one by one.
    void loadResumeEntries();

    // Publishes the map without `id`, then deletes its resumeBox entry without waiting.
    // An absent id leaves the map's content as it was.
    void removeResumeEntry(const QString &id);

    // The entry's seconds, 0 without an entry.
    double savedSeconds(const QString &id) const;

private:
    Result<Box *> resumeBox() const;

    BoxStore *m_store;
    const Clock &m_clock;
};

extern const Provider<ResumeNotifier> resumeProvider;

// The small service through which the catalogue removes a position: it reaches the holder
// of resumeProvider at the moment of the call, so a refreshed holder is the one changed.
class ResumeService : public StateHolderBase {
    Q_OBJECT
public:
    explicit ResumeService(StateContainer &container) : m_container(container) {}

    void remove(const QString &itemId);

private:
    StateContainer &m_container;
};

extern const Provider<ResumeService> resumeServiceProvider;

} // namespace kelm
