/*
 * Keeps the resume positions in memory and mirrors them to resumeBox. A change copies the map,
 * edits the copy and publishes it before the box is touched. Ordinary saves wait on a timer per
 * item, while removing an item or marking it finished first cancels that timer and then writes
 * directly. ResumeService forwards removals to the holder that resumeProvider currently gives.
 */
#include "core/resume/resumenotifier.h"

#include "core/box/box.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/logging.h"

namespace kelm {

ResumeNotifier::ResumeNotifier(BoxStore *store, const Clock &clock)
    : StateHolder<ResumeMap>(ResumeMap{}), m_store(store), m_clock(clock)
{
}

ResumeNotifier::~ResumeNotifier()
{
    // Saves still waiting for their timer would be lost with the object, so they are written here.
    flushPendingWrites();
}

Result<Box *> ResumeNotifier::resumeBox() const
{
    if (!m_store)
        return makeError(QStringLiteral("Box not found: %1").arg(BoxNames::resume));
    return m_store->box(BoxNames::resume);
}

void ResumeNotifier::loadResumeEntries()
{
    Result<Box *> box = resumeBox();
    if (!box) {
        qCWarning(lcCore) << "⏯️ Positions de lecture indisponibles:" << box.errorMessage();
        return;
    }
    // One time for the whole load: all entries stored without a ts get the same value.
    const qint64 now = m_clock.nowMs();
    ResumeMap map;
    Result<std::vector<std::pair<BoxKey, BoxValue>>> stored = (*box)->toMap();
    if (!stored) {
        qCWarning(lcCore) << "⏯️ Positions de lecture indisponibles:" << stored.errorMessage();
        return;
    }
    for (const auto &[key, value] : *stored) {
        // Integer keys become text, since the map is keyed by text: 42 is found as "42".
        const QString id = key.isInt() ? QString::number(key.toInt()) : key.toText();
        if (std::optional<ResumeEntry> entry = resumeEntryFromValue(value, now))
            map.insert(id, *entry);
        else
            qCDebug(lcCore) << "⏯️ Position illisible ignorée:" << id;
    }
    publish(std::move(map));
}

void ResumeNotifier::removeResumeEntry(const QString &id)
{
    // Cancelled first, so no timer of this item is left to fire after the removal.
    cancelPendingWrite(id);
    ResumeMap next = value();
    next.remove(id);
    publish(std::move(next));
    if (Result<Box *> box = resumeBox())
        (void)(*box)->remove(id);
}

double ResumeNotifier::savedSeconds(const QString &id) const
{
    auto it = value().constFind(id);
    return it == value().constEnd() ? 0 : it->seconds;
}

void ResumeNotifier::saveResumePosition(const QString &id, double seconds, double total)
{
    if (total <= 0 && seconds <= 0)
        return;
    const double ratio = total > 0 ? seconds / total : 0;
    // With a total of 100, 95 is kept as it is and 96 becomes -1. The total itself is stored
    // unchanged.
    if (ratio > 0.95)
        seconds = ResumeFinishedSeconds;
    ResumeMap next = value();
    next.insert(id, ResumeEntry{seconds, total, m_clock.nowMs()});
    publish(std::move(next));

    // A reference into the hash: an empty slot is created on the first save and filled just below.
    std::shared_ptr<QTimer> &timer = m_pendingWrites[id];
    if (!timer) {
        timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, this, [this, id] { writeEntry(id); });
    }
    // Starting a running timer restarts it: saves at 0 and 300 ms lead to a single write at 800
    // ms.
    timer->start(writeDelayMs);
}

void ResumeNotifier::writeEntry(const QString &id)
{
    // Taken out first: the timer may be the one running this.
    if (std::shared_ptr<QTimer> timer = m_pendingWrites.take(id))
        timer->stop();
    // The entry is read from the map now, not captured when the timer started, so the latest
    // position is written.
    auto it = value().constFind(id);
    if (it == value().constEnd())
        return;
    Result<Box *> box = resumeBox();
    if (!box) {
        qCWarning(lcCore) << "⏯️ Position non enregistrée:" << box.errorMessage();
        return;
    }
    (void)(*box)->put(id, resumeEntryToMap(*it));
}

void ResumeNotifier::cancelPendingWrite(const QString &id)
{
    if (std::shared_ptr<QTimer> timer = m_pendingWrites.take(id))
        timer->stop();
}

void ResumeNotifier::markItemFinished(const QString &id)
{
    cancelPendingWrite(id);
    ResumeMap next = value();
    // The map entry carries -1 as total as well, whereas the box receives just the number; after a
    // reload the total is 0. resumeProgress gives 0 for both.
    next.insert(id, ResumeEntry{ResumeFinishedSeconds, ResumeFinishedSeconds, m_clock.nowMs()});
    publish(std::move(next));
    if (Result<Box *> box = resumeBox())
        (void)(*box)->put(id, BoxValue(ResumeFinishedSeconds));
}

void ResumeNotifier::flushPendingWrites()
{
    // keys() returns a separate list, needed because writeEntry takes each id out of the hash
    // during the loop.
    const QStringList ids = m_pendingWrites.keys();
    for (const QString &id : ids)
        writeEntry(id);
}

const Provider<ResumeNotifier> resumeProvider{
    "resumeProvider", [](StateContainer &c) -> Result<std::unique_ptr<ResumeNotifier>> {
        auto holder = std::make_unique<ResumeNotifier>(c.boxStore());
        // Loaded before the holder is handed out, so its first reader already sees the stored
        // positions. A failed load only logs, and the holder then starts with an empty map.
        holder->loadResumeEntries();
        return holder;
    }};

void ResumeService::remove(const QString &itemId)
{
    if (Result<ResumeNotifier *> holder = m_container.read(resumeProvider))
        (*holder)->removeResumeEntry(itemId);
}

const Provider<ResumeService> resumeServiceProvider{
    "resumeServiceProvider", [](StateContainer &c) -> Result<std::unique_ptr<ResumeService>> {
        return std::make_unique<ResumeService>(c);
    }};

} // namespace kelm
