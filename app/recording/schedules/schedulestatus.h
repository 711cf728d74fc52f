#pragma once

#include "core/records/scheduledrecording.h"

#include <QString>

namespace kelm {

// A scheduled recording as its card shows it, decided in this order: recording (active),
// missed (not completed and its end has passed), pending (not completed), completed.
enum class ScheduleStatus { recording, missed, pending, completed };

ScheduleStatus scheduleStatus(const ScheduledRecording &record, qint64 nowMs);
// The card's French status text: "EN COURS", "Manqué / Expiré", "En attente", "Terminé".
QString scheduleStatusText(ScheduleStatus status);
// "jeu. 15 janv.  •  20:00 - 21:30": the start's day in French, then the start and end times.
QString scheduleDateLine(const ScheduledRecording &record);

// The clean dialog's question and the message after the purge, for `count` completed records:
// "Supprimer 3 enregistrements terminés ?", "3 enregistrements supprimés.".
QString purgeQuestion(int count);
QString purgeDoneMessage(int count);

} // namespace kelm
