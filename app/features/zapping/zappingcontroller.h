#pragma once

#include "core/clock.h"
#include "core/input/appaction.h"
#include "core/records/contentitem.h"
#include "playback/session/playbacksession.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelm {

class CurrentProgramme;

// Zapping mode without its pixels: one channel of the list plays full screen, the user steps
// up and down or types a channel number, and a channel that fails moves on to the next by
// itself. What plays is its PlaybackSession on the screen's one StreamView; ZappingScreen.qml
// lays out the info bar and forwards input.
class ZappingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The channels to surf (a ContentList in a QVariant); the first plays as soon as it is set.
    Q_PROPERTY(QVariant channels READ channels WRITE setChannels NOTIFY channelChanged)
    Q_PROPERTY(kelm::StreamView *surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    Q_PROPERTY(kelm::PlaybackSession *session READ sessionObject CONSTANT)
    Q_PROPERTY(int index READ index NOTIFY channelChanged)
    Q_PROPERTY(int channelNumber READ channelNumber NOTIFY channelChanged)
    Q_PROPERTY(QString channelName READ channelName NOTIFY channelChanged)
    Q_PROPERTY(QString channelLogo READ channelLogo NOTIFY channelChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool infoVisible READ infoVisible NOTIFY infoVisibleChanged)
    Q_PROPERTY(QString typedNumber READ typedNumber NOTIFY typedNumberChanged)
    Q_PROPERTY(bool hasProgramme READ hasProgramme NOTIFY programmeChanged)
    Q_PROPERTY(QString programmeTitle READ programmeTitle NOTIFY programmeChanged)
    // "HH:mm → HH:mm".
    Q_PROPERTY(QString programmeTimes READ programmeTimes NOTIFY programmeChanged)
    Q_PROPERTY(double programmeProgress READ programmeProgress NOTIFY programmeChanged)
    // "HH:mm Title" of the programme that follows; empty when the guide has none.
    Q_PROPERTY(QString nextProgrammeText READ nextProgrammeText NOTIFY programmeChanged)

public:
    explicit ZappingController(QObject *parent = nullptr);
    ~ZappingController() override;

    // Starts on the first channel; an empty list plays nothing.
    void open(ContentList channels);
    QVariant channels() const;
    void setChannels(const QVariant &channels);
    StreamView *surface() const { return m_session->surface(); }
    void setSurface(StreamView *surface);
    PlaybackSession &session() const { return *m_session; }
    PlaybackSession *sessionObject() const { return m_session; }
    // For tests: the clock of the cache-busting parameter and of the programme line.
    void setClock(const Clock &clock);

    int index() const { return m_session->index(); }
    int count() const { return m_session->count(); }
    int channelNumber() const { return index() + 1; }
    QString channelName() const;
    QString channelLogo() const;
    bool loading() const { return m_session->buffering(); }
    bool infoVisible() const { return m_infoVisible; }
    QString typedNumber() const { return m_typedNumber; }
    bool hasProgramme() const;
    QString programmeTitle() const;
    QString programmeTimes() const;
    double programmeProgress() const;
    QString nextProgrammeText() const;
    bool isClosed() const { return m_closed; }

    // Channel i (from 0); outside the list nothing happens: there is no wrap-around.
    Q_INVOKABLE void zapTo(int i);
    Q_INVOKABLE void nextChannel() { zapTo(index() + 1); }
    Q_INVOKABLE void previousChannel() { zapTo(index() - 1); }
    Q_INVOKABLE void showZapInfo();
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void close();

    // Number entry: a digit 0-9; three digits, or 1.5 s without another, go to that channel
    // (counted from 1) when it exists.
    Q_INVOKABLE void appendZapDigit(int digit);
    Q_INVOKABLE void commitZapNumber();

    // A key press of the screen; true when it was used.
    Q_INVOKABLE bool onZappingKey(int qtKey, int modifiers, bool autoRepeat);
    void dispatchZappingAction(AppAction action);
    // Gestures: the speed a drag ended with, in px/s (positive: rightwards, downwards).
    Q_INVOKABLE void onHorizontalFling(double velocityX);
    Q_INVOKABLE void onVerticalFling(double velocityY);

    // What the surface reports of a failing channel. Each failing address moves on once,
    // after the delay, and only while it is still the one playing.
    Q_INVOKABLE void onStreamTimeout();
    Q_INVOKABLE void onStreamError();

    static constexpr int infoMs = 4000;
    static constexpr int numberMs = 1500;
    static constexpr int timeoutStepMs = 1000;
    static constexpr int errorStepMs = 2000;
    static constexpr double closeFlingSpeed = 500;
    static constexpr double zapFlingSpeed = 300;

Q_SIGNALS:
    void channelChanged();
    void surfaceChanged();
    void loadingChanged();
    void infoVisibleChanged();
    void typedNumberChanged();
    void programmeChanged();
    void focusRequested();

private:
    void stepAwayFrom(const QString &failingUrl, int delayMs);
    void setInfoVisible(bool visible);
    void setTypedNumber(QString text);
    void followProgramme();

    const Clock *m_clock = &systemClock();
    PlaybackSession *m_session;
    ContentList m_pendingChannels;
    bool m_closed = false;
    bool m_infoVisible = true;
    QString m_typedNumber;
    QTimer m_infoTimer;
    QTimer m_numberTimer;
    // Addresses whose failure already scheduled a step: one step per failing address.
    QSet<QString> m_failedUrls;
    std::unique_ptr<CurrentProgramme> m_programme;
};

} // namespace kelm
