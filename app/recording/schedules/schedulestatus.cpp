/*
 * Derives a schedule card's texts and the purge messages from a record's flags and times or from a
 * count. Nothing is kept between calls, so the caller asks again when the clock or a flag changes.
 */
#include "recording/schedules/schedulestatus.h"

#include <QDateTime>
#include <QLocale>

namespace kelm {

namespace {

QDateTime localTime(const BoxDateTime &time)
{
    return QDateTime::fromMSecsSinceEpoch(time.msSinceEpoch).toLocalTime();
}

QString plural(int count)
{
    // French uses the singular for 0 and 1.
    return count >= 2 ? QStringLiteral("s") : QString();
}

} // namespace

// The active flag wins even after the end has passed, until the record is ended. For an inactive,
// uncompleted record ending at 1000, a clock of 1000 still gives pending and 1001 gives missed.
ScheduleStatus scheduleStatus(const ScheduledRecording &record, qint64 nowMs)
{
    if (record.isActive)
        return ScheduleStatus::recording;
    if (!record.isCompleted && nowMs > record.end.msSinceEpoch)
        return ScheduleStatus::missed;
    if (!record.isCompleted)
        return ScheduleStatus::pending;
    return ScheduleStatus::completed;
}

QString scheduleStatusText(ScheduleStatus status)
{
    switch (status) {
    case ScheduleStatus::recording:
        return QStringLiteral("EN COURS");
    case ScheduleStatus::missed:
        return QStringLiteral("Manqué / Expiré");
    case ScheduleStatus::pending:
        return QStringLiteral("En attente");
    case ScheduleStatus::completed:
        return QStringLiteral("Terminé");
    }
    return QString();
}

QString scheduleDateLine(const ScheduledRecording &record)
{
    // Fixed to French, so day and month names do not follow the system language.
    static const QLocale french(QLocale::French, QLocale::France);
    const QDateTime start = localTime(record.start);
    const QDateTime end = localTime(record.end);
    return french.toString(start, QStringLiteral("ddd d MMM")) + QStringLiteral("  •  ")
           + start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") + end.toString(QStringLiteral("HH:mm"));
}

QString purgeQuestion(int count)
{
    const QString s = plural(count);
    // The second arg() fills both %2 places: a count of 1 gives "Supprimer 1 enregistrement
    // terminé ?".
    return QStringLiteral("Supprimer %1 enregistrement%2 terminé%2 ?").arg(count).arg(s);
}

QString purgeDoneMessage(int count)
{
    const QString s = plural(count);
    return QStringLiteral("%1 enregistrement%2 supprimé%2.").arg(count).arg(s);
}

} // namespace kelm
