#pragma once

#include <QString>

namespace kelm {

// Who started an ffmpeg recording. A stop names its owner and ends only that owner's
// recording: closing the player leaves a scheduled recording alone, and a schedule stored
// by an earlier run cannot end what the user records now.
class RecordingOwner {
public:
    // A player surface's own token, different for every call.
    static RecordingOwner newPlayer();
    // The scheduled recording with this id.
    static RecordingOwner schedule(const QString &scheduleId);
    // The owner a token names (as the recorder's signals carry it).
    static RecordingOwner fromToken(const QString &token) { return RecordingOwner(token); }

    const QString &token() const { return m_token; }
    bool isSchedule() const;
    // The schedule id of a schedule owner, else empty.
    QString scheduleId() const;

    friend bool operator==(const RecordingOwner &, const RecordingOwner &) = default;

private:
    explicit RecordingOwner(QString token) : m_token(std::move(token)) {}
    QString m_token;
};

} // namespace kelm
