/*
 * Keeps the scheduled recordings of a box and drives the recorder from them by polling the clock.
 * A record goes from pending to active to completed; a failed start or a recording that broke off
 * puts it back to pending, so a later check can try again. The list holds the box's own record
 * objects, so a transition changes flags in place, calls save() and publishes a copy of the list.
 * Begins and ends are coroutines that overlap with later checks, so they mark the record before
 * their first wait and test that the notifier still exists after it.
 */
#include "recording/schedules/schedulesnotifier.h"

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "recording/logging.h"
#include "recording/recorder/recordingnotifier.h"

#include <QCoroFuture>
#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace kelm {

namespace {

constexpr qint64 listedForMs = 24LL * 3600 * 1000;

// Null both for a value that holds no record and for a record of another type.
ScheduledRecordingPtr asSchedule(const BoxValue &value)
{
    const BoxValue::RecordPtr *record = value.as<BoxValue::RecordPtr>();
    return record ? std::dynamic_pointer_cast<ScheduledRecording>(*record) : nullptr;
}

// Keeps the instant in milliseconds and, beside it, whether the time was given in UTC.
BoxDateTime boxTime(const QDateTime &time)
{
    return BoxDateTime{time.toMSecsSinceEpoch(), time.timeSpec() == Qt::UTC};
}

RecordingOwner ownerOf(const ScheduledRecording &record)
{
    return RecordingOwner::schedule(record.id);
}

} // namespace

const Provider<SchedulesNotifier> schedulesProvider{"schedulesProvider", createSchedulesNotifier};

SchedulesNotifier::SchedulesNotifier(BoxStore *store, RecordingNotifier &recorder, const Clock &clock,
                                     std::chrono::milliseconds period)
    : StateHolder<ScheduleList>(ScheduleList{}), m_store(store), m_recorder(&recorder), m_clock(clock)
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &SchedulesNotifier::checkSchedules);
    connect(&recorder, &RecordingNotifier::recordingEnded, this, &SchedulesNotifier::onRecordingEnded);
}

SchedulesNotifier::~SchedulesNotifier()
{
    m_timer.stop();
}

// Without a store this is an error: loading then leaves the list as it is, while adding, deleting
// and purging hand the error to their caller.
Result<Box *> SchedulesNotifier::schedulesBox() const
{
    if (!m_store)
        return makeError(QStringLiteral("Box not found: \"%1\" is not open.").arg(BoxNames::schedules.toLower()));
    return m_store->box(BoxNames::schedules);
}

void SchedulesNotifier::loadSchedules()
{
    Result<Box *> box = schedulesBox();
    if (!box)
        return;
    const Result<std::vector<BoxValue>> values = (*box)->values();
    if (!values)
        return;
    // With the clock at 100,000,000 ms the limit is 13,600,000: a record that ended exactly then
    // is left out, one that ended a millisecond later is listed.
    const qint64 oldestEnd = m_clock.nowMs() - listedForMs;
    ScheduleList list;
    for (const BoxValue &value : *values) {
        ScheduledRecordingPtr record = asSchedule(value);
        if (!record) {
            qCWarning(lcRecording) << "⚠️ schedulesBox: valeur ignorée (ce n'est pas une programmation)";
            continue;
        }
        if (record->end.msSinceEpoch > oldestEnd)
            list.push_back(std::move(record));
    }
    publish(std::move(list));
}

void SchedulesNotifier::startScheduleTimer()
{
    m_timer.start();
}

void SchedulesNotifier::checkSchedules()
{
    const qint64 now = m_clock.nowMs();
    // A copy, because beginning a record publishes a new list before its call returns, which would
    // disturb a loop over the held one.
    const ScheduleList list = value();
    for (const ScheduledRecordingPtr &record : list) {
        if (record->isCompleted)
            continue;
        // Both bounds are strict: a check at the exact millisecond of the start leaves the record
        // to the next one.
        if (!record->isActive && record->start.msSinceEpoch < now && now < record->end.msSinceEpoch)
            beginScheduledRecording(record); // not awaited; marks the record active at once
        // Also ends an active record that an earlier run began, once its end has passed, so it
        // becomes completed instead of staying active.
        if (record->isActive && record->end.msSinceEpoch < now && !m_ending.contains(record->id))
            endScheduledRecording(record); // not awaited
    }
}

QCoro::Task<void> SchedulesNotifier::beginScheduledRecording(ScheduledRecordingPtr record)
{
    qCDebug(lcRecording).noquote() << "⏰ Début Enregistrement Programmé: " + record->channelName;
    QPointer<SchedulesNotifier> self(this);
    // Taken before the wait, like the pointer to the notifier: either object may be destroyed
    // while the coroutine is suspended.
    QPointer<RecordingNotifier> recorder = m_recorder;
    // Set before the first wait, so that a check during a slow start does not begin the record
    // again.
    record->isActive = true;
    m_begun.insert(record->id);
    save(record);
    publishCopy();
    if (!recorder)
        co_return;
    QCoro::Task<Result<QString>> starting =
        recorder->startRecording(record->channelUrl, record->channelName + QStringLiteral("_SCHED"), ownerOf(*record));
    const Result<QString> started = co_await std::move(starting);
    // After a successful start the record stays active until its end is handled or its recording
    // breaks off. Once the notifier is gone, no member may be used.
    if (started || !self)
        co_return;
    // Tried again at the next check while the window lasts.
    qCWarning(lcRecording).noquote() << "⚠️ Programmation non démarrée (" + record->channelName
                                            + ") : " + started.errorMessage();
    record->isActive = false;
    m_begun.remove(record->id);
    save(record);
    publishCopy();
}

QCoro::Task<void> SchedulesNotifier::endScheduledRecording(ScheduledRecordingPtr record)
{
    qCDebug(lcRecording).noquote() << "⏰ Fin Enregistrement Programmé: " + record->channelName;
    QPointer<SchedulesNotifier> self(this);
    // Stopping can outlast a check period. While the id is in this set, further checks do not end
    // the record again, and onRecordingEnded() does not take the requested stop for an
    // interruption.
    m_ending.insert(record->id);
    if (QPointer<RecordingNotifier> recorder = m_recorder) {
        // Only this record's own recording: a stale record cannot end what the user records.
        QCoro::Task<void> stopping = recorder->stopRecordingIfRunning(ownerOf(*record));
        co_await std::move(stopping);
    }
    if (!self)
        co_return;
    // There is no wait between here and the flags, so no check can run while the id is already
    // gone but the record still looks active.
    m_ending.remove(record->id);
    m_begun.remove(record->id);
    record->isActive = false;
    record->isCompleted = true;
    save(record);
    publishCopy();
}

void SchedulesNotifier::onRecordingEnded(const QString &ownerToken, const QString &reason)
{
    // A token that leads to no listed record gives null and is ignored.
    const ScheduledRecordingPtr record = findById(RecordingOwner::fromToken(ownerToken).scheduleId());
    if (!record || !record->isActive || record->isCompleted || m_ending.contains(record->id))
        return;
    // The stream dropped: the record goes back to pending, and the next check records the
    // rest of its window in a new file.
    qCWarning(lcRecording).noquote() << "⚠️ Enregistrement programmé interrompu (" + record->channelName
                                            + ") : " + reason;
    record->isActive = false;
    m_begun.remove(record->id);
    save(record);
    publishCopy();
}

QCoro::Task<Result<ScheduledRecordingPtr>> SchedulesNotifier::addScheduledRecording(QString channelName,
                                                                                    QString channelUrl,
                                                                                    QDateTime start, QDateTime end)
{
    Result<Box *> box = schedulesBox();
    if (!box)
        co_return box.error();
    auto record = std::make_shared<ScheduledRecording>();
    record->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record->channelName = std::move(channelName);
    record->channelUrl = std::move(channelUrl);
    record->start = boxTime(start);
    record->end = boxTime(end);
    QPointer<SchedulesNotifier> self(this);
    BoxWrite write = (*box)->add(BoxValue(record)).second;
    // The list changes only after the write succeeded, so a record that could not be stored is not
    // listed by this call.
    const Result<void> written = co_await write;
    if (!written)
        co_return written.error();
    qCDebug(lcRecording).noquote() << "📅 Programmation ajoutée: " + record->channelName;
    if (self) {
        // Read after the wait, to keep changes published meanwhile. A delete or purge may have
        // reloaded the list from the box during that time, so the record can already be in it and
        // must not appear twice.
        ScheduleList next = value();
        if (std::find(next.begin(), next.end(), record) == next.end())
            next.push_back(record);
        publish(std::move(next));
    }
    co_return record;
}

QCoro::Task<Result<void>> SchedulesNotifier::deleteScheduledRecording(ScheduledRecordingPtr record)
{
    if (!record)
        co_return makeError(QStringLiteral("Programmation introuvable"));
    QPointer<SchedulesNotifier> self(this);
    if (record->isActive) {
        if (QPointer<RecordingNotifier> recorder = m_recorder) {
            QCoro::Task<void> stopping = recorder->stopRecordingIfRunning(ownerOf(*record));
            co_await std::move(stopping);
        }
        if (!self)
            co_return makeError(QStringLiteral("Programmations fermées"));
        // Saved before the removal, so that if the removal fails, the stored record is no longer
        // marked active.
        record->isActive = false;
        m_begun.remove(record->id);
        save(record);
    }
    Result<Box *> box = schedulesBox();
    if (!box)
        co_return box.error();
    // A record that is not attached to this box, or has no key, has nothing to remove; the call
    // still reloads the list and succeeds.
    if (record->box() == *box && record->key()) {
        BoxWrite removal = (*box)->remove(*record->key());
        const Result<void> removed = co_await removal;
        if (!removed)
            co_return removed;
    }
    // Rebuilt from the box rather than erased from the list, which also drops records whose end
    // has meanwhile become older than the listing limit.
    if (self)
        loadSchedules();
    co_return Result<void>{};
}

QCoro::Task<Result<int>> SchedulesNotifier::purgeFinishedSchedules()
{
    Result<Box *> box = schedulesBox();
    if (!box)
        co_return box.error();
    QPointer<SchedulesNotifier> self(this);
    // A copy, because other changes may publish a new list during the waits; it also keeps the
    // records alive until the loop is done.
    const ScheduleList list = value();
    int removedCount = 0;
    for (const ScheduledRecordingPtr &record : list) {
        if (!record->isCompleted || record->box() != *box || !record->key())
            continue;
        BoxWrite removal = (*box)->remove(*record->key());
        const Result<void> removed = co_await removal;
        if (!removed)
            co_return removed.error();
        // Counts actual removals: with three completed records of which one has no key, the result
        // is 2.
        ++removedCount;
    }
    if (self)
        loadSchedules();
    co_return removedCount;
}

ScheduledRecordingPtr SchedulesNotifier::findById(const QString &id) const
{
    // An empty id matches nothing, not even a record whose own id is empty.
    if (id.isEmpty())
        return nullptr;
    for (const ScheduledRecordingPtr &record : value())
        if (record->id == id)
            return record;
    return nullptr;
}

void SchedulesNotifier::releaseRunningRecords()
{
    for (const ScheduledRecordingPtr &record : value()) {
        // Only records begun by this run are released; an active flag left by an earlier run is
        // not touched here.
        if (!m_begun.contains(record->id) || !record->isActive || record->isCompleted)
            continue;
        record->isActive = false;
        save(record);
    }
    m_begun.clear();
}

void SchedulesNotifier::save(const ScheduledRecordingPtr &record)
{
    Result<Box *> box = schedulesBox();
    // Writes only a record attached to this box under a key; any other is skipped without a
    // message.
    if (!box || record->box() != *box || !record->key())
        return;
    BoxWrite written = (*box)->put(*record->key(), BoxValue(record));
    // The write is not awaited, and its continuation may run after the notifier is gone. It
    // therefore captures a copy of the name and not the notifier; a failure is only logged.
    written.then(QtFuture::Launch::Sync, [name = record->channelName](const Result<void> &result) {
        if (!result)
            qCWarning(lcRecording).noquote() << "❌ Programmation non enregistrée (" + name + ") : "
                                                    + result.errorMessage();
    });
}

void SchedulesNotifier::publishCopy()
{
    // Copies the pointers, not the records: the new list announces flags that were already changed
    // in the shared objects.
    publish(ScheduleList(value()));
}

Result<std::unique_ptr<SchedulesNotifier>> createSchedulesNotifier(StateContainer &container)
{
    auto notifier = std::make_unique<SchedulesNotifier>(container.boxStore(), container.get(recordingProvider));
    // Loaded before the timer starts, so that the first check already finds the stored records.
    notifier->loadSchedules();
    notifier->startScheduleTimer();
    return notifier;
}

QCoro::Task<Result<ScheduledRecordingPtr>> addScheduledRecording(StateContainer &container, QString channelName,
                                                                 QString channelUrl, QDateTime start, QDateTime end)
{
    Result<SchedulesNotifier *> schedules = container.read(schedulesProvider);
    if (!schedules)
        co_return schedules.error();
    QCoro::Task<Result<ScheduledRecordingPtr>> adding =
        (*schedules)->addScheduledRecording(std::move(channelName), std::move(channelUrl), start, end);
    Result<ScheduledRecordingPtr> added = co_await std::move(adding);
    co_return added;
}

QCoro::Task<QString> scheduleRecordingFromPanel(StateContainer &container, QString channelName, QString channelUrl,
                                                QDateTime start, QDateTime end)
{
    QCoro::Task<Result<ScheduledRecordingPtr>> adding =
        addScheduledRecording(container, std::move(channelName), std::move(channelUrl), start, end);
    const Result<ScheduledRecordingPtr> added = co_await std::move(adding);
    if (!added)
        co_return QStringLiteral("Error: ") + added.errorMessage();
    // The container is used again after the wait, so it must outlive this coroutine. If the
    // language holder cannot be read, the toast falls back to French.
    Result<LanguageNotifier *> language = container.read(languageProvider);
    co_return language ? (*language)->translate(QStringLiteral("record_scheduled"))
                       : translate(QStringLiteral("fr"), QStringLiteral("record_scheduled"));
}

} // namespace kelm
