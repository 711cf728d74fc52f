#pragma once

#include "core/clock.h"
#include "core/records/contentitem.h"
#include "playback/engine/enginetracks.h"
#include "playback/surface/streamview.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

Q_DECLARE_METATYPE(kelm::ContentList)

namespace kelm {

// What one video surface plays and what it reported: the item of a list under its URL and
// headers, moving through that list, seeking, tracks, volume, the switch to a namesake when
// the stream fails, resume positions and the recording of the stream. The player screen owns
// one; zapping, each multi-view slot and a pop-out window can own theirs, each attached to its
// own StreamView, sharing nothing.
//
// It holds no screen state: messages for the user come out as notice(), the end of an item as
// itemEnded(), and the holder decides what to show.
class PlaybackSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::StreamView *surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    // On a stream error or a start that takes too long, look for a namesake and play it. Off for
    // holders that react themselves (zapping moves on to the next channel).
    Q_PROPERTY(bool switchesToBackup READ switchesToBackup WRITE setSwitchesToBackup NOTIFY optionsChanged)
    // Offer and save resume positions of films, episodes and replays, and mark an item finished
    // at its end. Off for holders that keep no history (multi-view slots, pop-out windows).
    Q_PROPERTY(bool keepsResume READ keepsResume WRITE setKeepsResume NOTIFY optionsChanged)
    // Keep reopening a live stream that failed until it plays again. Off for holders that move
    // on by themselves (zapping steps to the next channel).
    Q_PROPERTY(bool recoversStreams READ recoversStreams WRITE setRecoversStreams NOTIFY optionsChanged)

    Q_PROPERTY(int index READ index NOTIFY itemChanged)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(QString itemName READ itemName NOTIFY itemChanged)
    // A channel: not a replay, and no fixed duration came from its stream (a film inside an
    // M3U list is typed as a channel but has one).
    Q_PROPERTY(bool liveItem READ isLiveItem NOTIFY liveItemChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY itemChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY itemChanged)
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString httpUserAgent READ httpUserAgent NOTIFY headersChanged)
    Q_PROPERTY(QString httpReferrer READ httpReferrer NOTIFY headersChanged)

    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(int positionSeconds READ positionSeconds NOTIFY positionChanged)
    Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY durationChanged)
    Q_PROPERTY(bool seekDragging READ seekDragging NOTIFY positionChanged)
    Q_PROPERTY(kelm::EngineTracks tracks READ tracks NOTIFY tracksChanged)
    Q_PROPERTY(QString decoderLabel READ decoderLabel NOTIFY decoderLabelChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // A live stream failed beyond its quick reconnects and any namesake: the session keeps
    // reopening it, further and further apart, until it plays again.
    Q_PROPERTY(bool streamUnavailable READ streamUnavailable NOTIFY streamUnavailableChanged)

public:
    explicit PlaybackSession(QObject *parent = nullptr);
    ~PlaybackSession() override;

    // Plays items[startIndex] (clamped into the list) under the opening form of its URL.
    // Empty entries are dropped; an empty list plays nothing.
    void open(ContentList items, int startIndex);
    // Plays one item under its own URL, without the cache-busting parameter, as a list of that
    // one item (a multi-view slot: what the user picked or typed plays as given).
    void openAsIs(ContentItemPtr item);
    // The same for QML: a ContentList in a QVariant.
    Q_INVOKABLE void openPlaylist(const QVariant &items, int startIndex);
    // The holder is leaving: recordings stop, delayed steps and switches are dropped.
    void close();
    // The holder lets go of the picture for now (a multi-view slot emptied or handed to a pop-out
    // window): reconnects, switches and recordings end; a later open plays again.
    void stop();

    StreamView *surface() const { return m_surface; }
    // Attaches the surface this session plays through (not owned); a surface can serve one
    // session at a time.
    void setSurface(StreamView *surface);
    // For tests: the clock of the cache-busting parameter.
    void setClock(const Clock &clock) { m_clock = &clock; }

    bool switchesToBackup() const { return m_switchesToBackup; }
    void setSwitchesToBackup(bool on);
    bool keepsResume() const { return m_keepsResume; }
    void setKeepsResume(bool on);
    bool recoversStreams() const { return m_recoversStreams; }
    void setRecoversStreams(bool on);

    bool isOpen() const { return m_opened; }
    bool isClosed() const { return m_closed; }
    const ContentList &items() const { return m_items; }
    int index() const { return m_index; }
    int count() const { return int(m_items.size()); }
    // The item playing: items()[index()], or a namesake or a picked item from outside the list.
    const ContentItem *item() const { return m_item.get(); }
    ContentItemPtr currentItem() const { return m_item; }
    QString itemName() const;
    bool isLiveItem() const;
    bool hasPrevious() const { return m_index > 0; }
    bool hasNext() const { return m_index < count() - 1; }
    QString url() const { return m_url; }
    QString httpUserAgent() const { return m_userAgent; }
    QString httpReferrer() const { return m_referrer; }

    bool buffering() const { return m_buffering; }
    double volume() const { return m_volume; }
    // Clamped to 0..100 and handed to the surface.
    void setVolume(double volume);
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    int positionSeconds() const { return int(m_position); }
    int durationSeconds() const { return int(m_duration); }
    bool seekDragging() const { return m_seekDragging; }
    const EngineTracks &tracks() const { return m_tracks; }
    QString decoderLabel() const { return m_decoderLabel; }
    const QSet<QString> &triedUrls() const { return m_triedUrls; }
    bool backupBusy() const { return m_backupBusy; }

    // Moving through the list. Each switch reopens the surface under the switch form of the
    // URL (films and episodes get the cache-busting parameter too) and starts the item afresh.
    Q_INVOKABLE void playItemAt(int n);
    // True when there was an item to move to.
    Q_INVOKABLE bool playNextItem();
    Q_INVOKABLE bool playPreviousItem();
    // An item chosen elsewhere (the guide): a replay plays under its own URL with the list
    // position unchanged; an item of the list plays by its index; any other under its own URL,
    // the list position unchanged.
    void playPickedItem(const ContentItemPtr &picked);

    // Seeking. A seek also makes the end of the item count again when it comes back.
    Q_INVOKABLE void seekTo(double seconds);
    // A relative seek, kept within 0 and the duration once that is known; refused (false) on
    // a live item.
    Q_INVOKABLE bool seekBy(double seconds);
    // The seek slider: while it is dragged the surface's position reports are ignored; its
    // release seeks to the whole second.
    Q_INVOKABLE void beginSeekDrag();
    Q_INVOKABLE void moveSeekDrag(double seconds);
    Q_INVOKABLE void endSeekDrag(double seconds);

    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    // Plays the item again from its start (after its end).
    Q_INVOKABLE void restartFromBeginning();
    Q_INVOKABLE void selectAudioTrack(const QString &trackId);
    Q_INVOKABLE void selectSubtitleTrack(const QString &trackId);
    // Hardware or software decoding; the new label comes through decoderLabel and a notice.
    Q_INVOKABLE void toggleHardwareDecoding();
    // Ends the surface's engine player (its window is closing).
    Q_INVOKABLE void disposeSurface();

    // Plays the first namesake of the current item (in the list, else in the catalogue) that
    // has not failed in this cycle, 500 ms after saying so; with none left, says so, and after
    // a cycle that tried one, opens the current item again for a new cycle. One switch at a
    // time: requests during a switch, or during the 2 s after a fruitless search, are ignored.
    Q_INVOKABLE void switchToBackupSource(const QString &reason);

    bool streamUnavailable() const { return m_recovering; }
    // Reopens an unavailable stream now, and from then on as often as at the first failure.
    Q_INVOKABLE void retryNow();

    // Recording of the stream this surface plays. The recorder marks a recording it started
    // and says how to stop it; the session runs that stop, without waiting for it, when the
    // item changes or the session ends, so that no recording outlives what it records.
    using RecordingStop = std::function<void()>;
    bool recording() const { return m_recording; }
    void markRecordingStarted(RecordingStop stop);
    // Runs the stop of the marked recording, if any.
    Q_INVOKABLE void stopRecording();

    static constexpr int resumeDelayMs = 500;
    static constexpr int backupSwitchDelayMs = 500;
    static constexpr int backupRetryPauseMs = 2000;
    // Reopening an unavailable live stream: the first try after this delay, each further one
    // twice as long after the last failure, never more than the longest delay.
    static constexpr int recoveryFirstDelayMs = 1000;
    static constexpr int recoveryLongestDelayMs = 10000;

Q_SIGNALS:
    void surfaceChanged();
    void optionsChanged();
    void listChanged();
    // Another item plays (a switch, a namesake, a picked item).
    void itemChanged();
    void liveItemChanged();
    void streamUnavailableChanged();
    void urlChanged();
    void headersChanged();
    // The playback state went back to that of an item about to start: position, duration,
    // tracks and the resume offer are reset.
    void playbackReset();
    void bufferingChanged();
    void volumeChanged();
    // At most once per whole second of playback, and on a seek drag.
    void positionChanged();
    void durationChanged();
    void tracksChanged();
    void decoderLabelChanged();
    void recordingChanged();
    // A message for the user, meant to show for `seconds`.
    void notice(const QString &text, int seconds);
    // A film, episode or replay reached its last second; once until it plays again or seeks.
    void itemEnded();

private:
    void setItem(int index, ContentItemPtr item, QString url);
    void beginItem();
    void resetPlaybackState();
    void applyUrlToSurface();
    void setBuffering(bool buffering);
    void onSurfacePosition(double seconds);
    void onSurfaceDuration(double seconds);
    void onPositionTick();
    void offerResume();
    void handleEndOfMedia();
    void saveResumePoint();
    void onStreamFailure(const QString &reason);
    void searchBackupSource(const QString &reason, bool streamFailed);
    void beginRecovery();
    void scheduleRecoveryTry();
    void tryRecovery();
    void endRecovery();

    const Clock *m_clock = &systemClock();
    QPointer<StreamView> m_surface;
    bool m_switchesToBackup = true;
    bool m_keepsResume = true;
    bool m_recoversStreams = true;
    bool m_opened = false;
    bool m_closed = false;

    ContentList m_items;
    int m_index = 0;
    ContentItemPtr m_item;
    QString m_url;
    QString m_userAgent;
    QString m_referrer;

    bool m_buffering = true;
    double m_volume = 50.0;
    double m_position = 0;
    double m_duration = 0;
    int m_lastWholeSecond = -1;
    bool m_seekDragging = false;
    EngineTracks m_tracks;
    QString m_decoderLabel = QStringLiteral("HW");
    // The duration the stream first reported far ahead of the position, 0 until then; one that
    // changes afterwards is a live stream's after all.
    double m_streamDuration = 0;
    bool m_fixedDuration = false;
    bool m_resumeChecked = false;
    bool m_endHandled = false;
    QSet<QString> m_triedUrls;
    bool m_backupBusy = false;
    bool m_backupSwitchPending = false;
    bool m_recording = false;
    // Recovery of an unavailable live stream: a timer that either waits for the next try or
    // gives the try under way its deadline; positions that advance from the try's first one end it.
    bool m_recovering = false;
    bool m_recoveryTrying = false;
    int m_recoveryFailures = 0;
    double m_recoveryBase = -1;
    QTimer m_recoveryTimer;
    RecordingStop m_stopRecording;
    // Counts the items played, so that a delayed step meant for one item never acts on the next.
    quint64 m_playGeneration = 0;
};

} // namespace kelm
