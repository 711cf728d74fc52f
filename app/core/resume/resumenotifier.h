#pragma once

#include "core/clock.h"
#include "core/resume/resumeentry.h"
#include "core/result.h"
#include "core/state/statecontainer.h"

#include <QHash>
#include <QTimer>

#include <memory>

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
    ~ResumeNotifier() override;

    // state := every readable entry of resumeBox; unreadable values are skipped, one by one.
    void loadResumeEntries();

    // Publishes the map without `id`, then deletes its resumeBox entry without waiting.
    // An absent id leaves the map's content as it was.
    void removeResumeEntry(const QString &id);

    // The entry's seconds, 0 without an entry.
    double savedSeconds(const QString &id) const;

    // Publishes the position of `id` at once and writes it to resumeBox 500 ms later; a newer
    // save of the same item within that time replaces the pending write. Each item has its own
    // pending write, so saving one item never drops another's. Above 95 % of `total` the item
    // is stored as finished (-1). Nothing is saved when neither a position nor a duration is
    // known.
    void saveResumePosition(const QString &id, double seconds, double total);

    // Marks `id` finished: the plain number -1.0 is written at once (a pending save of the item
    // is dropped, so it cannot bring an older position back) and the map gets seconds -1.
    void markItemFinished(const QString &id);

    // Writes every pending save now (the app is closing, or a test wants the box).
    void flushPendingWrites();

    static constexpr int writeDelayMs = 500;

private:
    Result<Box *> resumeBox() const;
    void writeEntry(const QString &id);
    void cancelPendingWrite(const QString &id);

    BoxStore *m_store;
    const Clock &m_clock;
    QHash<QString, std::shared_ptr<QTimer>> m_pendingWrites;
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
