#pragma once

#include "core/clock.h"
#include "core/records/scheduledrecording.h"
#include "core/result.h"
#include "core/state/statecontainer.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <vector>

namespace kelm {

class Box;
class BoxStore;
class RecordingNotifier;

using ScheduleList = std::vector<ScheduledRecordingPtr>;

// The scheduled recordings of schedulesBox and their check: every period (10 seconds) it
// begins the records whose window has come and ends those whose window has passed, through
// the global ffmpeg recorder, each under its own owner token. The records stay attached to
// the box; a change is made on the record, saved, and a new list is published.
class SchedulesNotifier : public StateHolder<ScheduleList> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds checkPeriod{10000};

    // `store` may be null (no data folder): the list stays empty and every change fails.
    SchedulesNotifier(BoxStore *store, RecordingNotifier &recorder, const Clock &clock = systemClock(),
                      std::chrono::milliseconds period = checkPeriod);
    ~SchedulesNotifier() override;

    // The records of schedulesBox, in key order, whose end is less than 24 hours ago.
    void loadSchedules();
    // The periodic check; the first tick comes one period after the call.
    void startScheduleTimer();
    bool isTimerRunning() const { return m_timer.isActive(); }
    // One check: see the class comment. Begins and ends run without being awaited.
    void checkSchedules();

    // A new record (fresh UUID v4 id, both flags false), stored and then appended to the list.
    // The times are not checked: a window already over is listed and never begun.
    QCoro::Task<Result<ScheduledRecordingPtr>> addScheduledRecording(QString channelName, QString channelUrl,
                                                                     QDateTime start, QDateTime end);
    // Stops the record's recording when it runs (its file stays), then removes it.
    QCoro::Task<Result<void>> deleteScheduledRecording(ScheduledRecordingPtr record);
    // Removes every listed record that has completed; gives how many went.
    QCoro::Task<Result<int>> purgeFinishedSchedules();

    ScheduledRecordingPtr findById(const QString &id) const;

    // The application is closing: the recordings that run were stopped; their records go
    // back to pending, so that a start within their window records the rest.
    void releaseRunningRecords();

private:
    QCoro::Task<void> beginScheduledRecording(ScheduledRecordingPtr record);
    QCoro::Task<void> endScheduledRecording(ScheduledRecordingPtr record);
    void onRecordingEnded(const QString &ownerToken, const QString &reason);
    Result<Box *> schedulesBox() const;
    void save(const ScheduledRecordingPtr &record);
    void publishCopy();

    BoxStore *m_store;
    QPointer<RecordingNotifier> m_recorder;
    const Clock &m_clock;
    QTimer m_timer;
    // Records begun by this run (an active record of an earlier run is not among them).
    QSet<QString> m_begun;
    // Records whose end is under way: a check meanwhile does not end them twice.
    QSet<QString> m_ending;
};

// Created with the container's box store and the global recorder: loads the list and starts
// the check. The composition reads it at start-up, so that the records of an earlier run
// begin without any screen having been opened.
Result<std::unique_ptr<SchedulesNotifier>> createSchedulesNotifier(StateContainer &container);

extern const Provider<SchedulesNotifier> schedulesProvider;

// The entry of the player's programme panel: adds through the container's holder.
QCoro::Task<Result<ScheduledRecordingPtr>> addScheduledRecording(StateContainer &container, QString channelName,
                                                                 QString channelUrl, QDateTime start, QDateTime end);

// The programme panel's schedule action for the playing channel (its catalogue URL, without
// the player's cache-busting parameter): gives the toast to show, "record_scheduled" in the
// UI language once the record is stored, "Error: " and the reason when it could not be.
QCoro::Task<QString> scheduleRecordingFromPanel(StateContainer &container, QString channelName, QString channelUrl,
                                                QDateTime start, QDateTime end);

} // namespace kelm
