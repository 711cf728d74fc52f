/*
 * Builds and reads the tokens that tell recording owners apart, a kind prefix followed by a number
 * or id, such as "player:1".
 */
#include "recording/recorder/recordingowner.h"

#include <atomic>

namespace kelm {

namespace {
const QString schedulePrefix = QStringLiteral("schedule:");
} // namespace

RecordingOwner RecordingOwner::newPlayer()
{
    static std::atomic<quint64> next{1};
    return RecordingOwner(QStringLiteral("player:") + QString::number(next.fetch_add(1)));
}

RecordingOwner RecordingOwner::schedule(const QString &scheduleId)
{
    return RecordingOwner(schedulePrefix + scheduleId);
}

bool RecordingOwner::isSchedule() const
{
    return m_token.startsWith(schedulePrefix);
}

QString RecordingOwner::scheduleId() const
{
    // The prefix has 9 characters, so "schedule:42" gives "42".
    return isSchedule() ? m_token.mid(schedulePrefix.size()) : QString();
}

} // namespace kelm
