#include "features/player/playerrecordbutton.h"

#include "core/state/statecontainer.h"
#include "playback/session/playbacksession.h"
#include "recording/recorder/playerrecorder.h"

namespace kelm {

PlayerRecordButton::PlayerRecordButton(QObject *parent) : QObject(parent) {}

PlayerRecordButton::~PlayerRecordButton()
{
    // The session's stop would reach a recorder that is going: it stops by itself (see
    // ~PlayerRecorder), and the session forgets it.
    if (m_session && m_session->recording())
        m_session->stopRecording();
}

void PlayerRecordButton::setSession(PlaybackSession *session)
{
    if (m_session == session)
        return;
    m_session = session;
    Q_EMIT sessionChanged();
}

PlayerRecorder *PlayerRecordButton::recorder()
{
    if (m_recorder || !m_session || !m_session->surface())
        return m_recorder;
    StateContainer *container = StateContainer::current();
    if (!container)
        return nullptr;
    m_recorder = new PlayerRecorder(*container, m_session->surface(), this);
    connect(m_recorder, &PlayerRecorder::toast, this, &PlayerRecordButton::toast);
    connect(m_recorder, &PlayerRecorder::recordingChanged, this, &PlayerRecordButton::followRecorder);
    return m_recorder;
}

void PlayerRecordButton::followRecorder()
{
    if (!m_session || !m_recorder)
        return;
    if (m_recorder->isRecording() && !m_session->recording()) {
        QPointer<PlayerRecorder> recorder = m_recorder;
        m_session->markRecordingStarted([recorder] {
            if (recorder)
                recorder->stopPlayerRecording(); // not awaited: the item is already changing
        });
    } else if (!m_recorder->isRecording() && m_session->recording()) {
        m_session->stopRecording();
    }
}

void PlayerRecordButton::press()
{
    const ContentItem *item = m_session ? m_session->item() : nullptr;
    PlayerRecorder *r = recorder();
    if (!item || !r) {
        Q_EMIT toast(QStringLiteral("Erreur : lecteur indisponible"));
        return;
    }
    // The catalogue's address, without the player's cache-busting parameter.
    r->pressRecordButton(item->url, item->name);
}

} // namespace kelm
