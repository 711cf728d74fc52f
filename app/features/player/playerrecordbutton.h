#pragma once

#include "playback/session/playbacksession.h"
#include "recording/recorder/playerrecorder.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The player's record button over its session: a press records the item playing (through the
// engine of the session's surface, else ffmpeg) or stops that recording, and says so in a
// toast. A recording started here is marked on the session, so that a switch of item or the
// end of the player stops it; one that ends by itself turns the button back.
class PlayerRecordButton : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::PlaybackSession *session READ session WRITE setSession NOTIFY sessionChanged)

public:
    explicit PlayerRecordButton(QObject *parent = nullptr);
    ~PlayerRecordButton() override;

    PlaybackSession *session() const { return m_session; }
    void setSession(PlaybackSession *session);

    Q_INVOKABLE void press();

Q_SIGNALS:
    void sessionChanged();
    void toast(const QString &text);

private:
    PlayerRecorder *recorder();
    void followRecorder();

    QPointer<PlaybackSession> m_session;
    QPointer<PlayerRecorder> m_recorder;
};

} // namespace kelm
