#pragma once

#include "playback/engine/enginetracks.h"
#include "playback/session/playbacksession.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace kelm {

// The audio and subtitle choice of the player (its bottom sheet): the rows of the tracks its
// session's surface reports, pseudo-tracks included, and the choice of one, whose toast shows
// only once the engine took it.
class PlayerTracks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::PlaybackSession *session READ session WRITE setSession NOTIFY sessionChanged)
    // {id, text}: "Français - Piste 3"; a track without language or title reads "Inconnu - Piste n".
    Q_PROPERTY(QVariantList audioRows READ audioRows NOTIFY tracksChanged)
    // {id, text, off}: "Désactivé" first, then the reported subtitles; empty when none is reported.
    Q_PROPERTY(QVariantList subtitleRows READ subtitleRows NOTIFY tracksChanged)
    // The tracks button shows: more than one audio entry, or some subtitle entry.
    Q_PROPERTY(bool offered READ offered NOTIFY tracksChanged)

public:
    explicit PlayerTracks(QObject *parent = nullptr);

    PlaybackSession *session() const { return m_session; }
    void setSession(PlaybackSession *session);

    static QVariantList audioRowsOf(const EngineTracks &tracks);
    static QVariantList subtitleRowsOf(const EngineTracks &tracks);
    QVariantList audioRows() const;
    QVariantList subtitleRows() const;
    bool offered() const;

    // A row of the sheet: the engine switches to the track; the toast says so once it did, or
    // gives the error.
    Q_INVOKABLE void selectAudio(const QString &trackId);
    Q_INVOKABLE void selectSubtitle(const QString &trackId);

Q_SIGNALS:
    void sessionChanged();
    void tracksChanged();
    void toast(const QString &text);

private:
    QCoro::Task<void> select(QString property, QString trackId, QString doneToast);

    QPointer<PlaybackSession> m_session;
};

} // namespace kelm
