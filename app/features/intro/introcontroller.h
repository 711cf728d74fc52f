#pragma once

#include "core/navigation/navigator.h"
#include "features/intro/introsound.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QQmlParserStatus>
#include <QTimer>

#include <array>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// What the intro does when: it renders and starts the sound, then tells the screen when
// each part of its animation begins, and finally that it is over (7.82 s after the sound
// was rendered), once. It then replaces its own route with the account choice, which fades
// in over handOverFadeMs.
//
// Each wait begins when the part before it starts, so the parts overlap:
//   sound rendered → 120 ms → stars → 2000 → particles → 1400 → logo → 400 → shake
//   → 200 → tagline → 2800 → fade-out → 900 → finished
// `skip` (Enter, Escape or Back on the screen) ends it early by the same end: `finished` and
// the route change, once, with the sound stopped.
// Destroying the controller (the screen going away) ends the sequence without `finished`
// or a route change, and releases the sound's player.
class IntroController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Start by itself once created from QML and its window has shown a frame, so that the
    // first part is seen while the sound plays (off for a still picture of one moment).
    Q_PROPERTY(bool autoStart READ autoStart WRITE setAutoStart NOTIFY autoStartChanged)
    // The window the intro is shown in; until it is known and has drawn, no auto start.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(int handOverFadeMs READ handOverFadeMs CONSTANT)
    // What every wait and animation of the intro is multiplied by: 1 but in tests.
    Q_PROPERTY(double timeScale READ timeScale CONSTANT)

public:
    explicit IntroController(QObject *parent = nullptr);
    // timeScale stretches every wait (tests run the sequence faster).
    IntroController(IntroSoundPlayerFactory factory, QString soundFolder, double timeScale,
                    QObject *parent = nullptr);
    ~IntroController() override;

    // The waits between the parts, in order, ending with the one before `finished`.
    static const std::array<int, 7> &stepDelaysMs();

    bool autoStart() const { return m_autoStart; }
    void setAutoStart(bool autoStart);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    bool started() const { return m_started; }
    int handOverFadeMs() const { return 700; }
    double timeScale() const { return m_timeScale; }

    // The time scale of controllers made by QML (tests of the whole application run the
    // intro faster); 1 unless set.
    static void setDefaultTimeScale(double timeScale);
    static double defaultTimeScale();
    // Where the intro leads: the account choice, fading in.
    static Route nextRoute();

    IntroSound &sound() { return m_sound; }

    // Starts the sequence; later calls do nothing.
    Q_INVOKABLE void start();
    // Ends the intro now, as its last wait would; nothing once it has ended.
    Q_INVOKABLE void skip();
    // A key pressed on the screen: Enter, Escape, Back and the keys bound to select or back
    // skip the intro (true); every other key is ignored.
    Q_INVOKABLE bool onIntroKey(int qtKey, int modifiers);
    bool ended() const { return m_ended; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void autoStartChanged();
    void windowChanged();
    void startedChanged();
    void starsStarted();
    void particlesStarted();
    void logoRevealStarted();
    void shakeStarted();
    void taglineStarted();
    void fadeOutStarted();
    void finished();

private:
    void startOnFirstFrame();
    void beginSequence();
    void scheduleNext();
    void fireStep();
    void end();

    IntroSound m_sound;
    double m_timeScale = 1.0;
    bool m_autoStart = false;
    bool m_complete = false;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_firstFrame;
    bool m_started = false;
    bool m_ended = false;
    int m_nextStep = 0;
    QTimer m_timer;
};

} // namespace kelm
