#include "features/intro/introcontroller.h"

#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"

#include <QFuture>
#include <QPointer>

#include <atomic>
#include <cmath>

namespace kelm {

namespace {

using Step = void (IntroController::*)();

// The signal that each wait of stepDelaysMs() leads to.
constexpr std::array<Step, 7> Steps = {
    &IntroController::starsStarted,   &IntroController::particlesStarted,
    &IntroController::logoRevealStarted, &IntroController::shakeStarted,
    &IntroController::taglineStarted, &IntroController::fadeOutStarted,
    &IntroController::finished,
};

std::atomic<double> &sharedTimeScale()
{
    static std::atomic<double> scale{1.0};
    return scale;
}

} // namespace

IntroController::IntroController(QObject *parent)
    : IntroController(IntroSoundPlayerFactory(), QString(), defaultTimeScale(), parent)
{
}

void IntroController::setDefaultTimeScale(double timeScale)
{
    sharedTimeScale() = timeScale > 0 ? timeScale : 1.0;
}

double IntroController::defaultTimeScale()
{
    return sharedTimeScale();
}

Route IntroController::nextRoute()
{
    return Routes::chooseAccount().fadingIn(700); // handOverFadeMs
}

IntroController::IntroController(IntroSoundPlayerFactory factory, QString soundFolder,
                                 double timeScale, QObject *parent)
    : QObject(parent), m_sound(std::move(factory), std::move(soundFolder)), m_timeScale(timeScale)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IntroController::fireStep);
}

IntroController::~IntroController() = default;

const std::array<int, 7> &IntroController::stepDelaysMs()
{
    static const std::array<int, 7> delays = {120, 2000, 1400, 400, 200, 2800, 900};
    return delays;
}

void IntroController::setAutoStart(bool autoStart)
{
    if (autoStart == m_autoStart)
        return;
    m_autoStart = autoStart;
    Q_EMIT autoStartChanged();
    startOnFirstFrame();
}

void IntroController::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    m_window = window;
    Q_EMIT windowChanged();
    startOnFirstFrame();
}

void IntroController::componentComplete()
{
    m_complete = true;
    startOnFirstFrame();
}

void IntroController::startOnFirstFrame()
{
    QObject::disconnect(m_firstFrame);
    if (!m_complete || !m_autoStart || m_started || !m_window)
        return;
    // frameSwapped comes from the render thread: queued, it starts the intro on this one.
    m_firstFrame = connect(m_window, &QQuickWindow::frameSwapped, this, &IntroController::start,
                           Qt::QueuedConnection);
    m_window->update();
}

void IntroController::start()
{
    if (m_started || m_ended)
        return;
    QObject::disconnect(m_firstFrame);
    m_started = true;
    Q_EMIT startedChanged();
    // The first wait starts once the sound is rendered, so picture and sound start together;
    // the render runs off the UI thread, which keeps drawing meanwhile. A sound that fails
    // in any way leaves the intro silent, never stopped.
    IntroSound::renderInBackground().then(this, [this](QFuture<QByteArray> rendered) {
        if (m_ended)
            return; // skipped while the sound rendered
        QByteArray wav;
        try {
            wav = rendered.result();
        } catch (...) {
        }
        if (!wav.isEmpty())
            m_sound.playIntroSound(wav);
        beginSequence();
    });
}

void IntroController::beginSequence()
{
    m_nextStep = 0;
    scheduleNext();
}

void IntroController::scheduleNext()
{
    if (m_nextStep >= int(Steps.size()))
        return;
    m_timer.start(int(std::lround(stepDelaysMs()[std::size_t(m_nextStep)] * m_timeScale)));
}

void IntroController::fireStep()
{
    const Step step = Steps[std::size_t(m_nextStep)];
    ++m_nextStep;
    if (m_nextStep == int(Steps.size())) {
        end();
        return;
    }
    scheduleNext();
    Q_EMIT(this->*step)();
}

void IntroController::skip()
{
    if (m_ended)
        return;
    m_sound.disposePlayerSafely();
    end();
}

bool IntroController::onIntroKey(int qtKey, int modifiers)
{
    const auto mods = Qt::KeyboardModifiers(modifiers);
    const qint64 key = logicalKeyId(qtKey, mods);
    // The remote's own keys end it whatever they are bound to, and so do the keys bound to
    // select and back.
    bool skips = key == LogicalKey::enter || key == LogicalKey::numpadEnter || key == LogicalKey::escape
                 || key == LogicalKey::browserBack;
    if (!skips) {
        const std::optional<AppAction> action = currentKeyMapping().actionForKey(key);
        skips = action == AppAction::select || action == AppAction::back;
    }
    if (skips)
        skip();
    return skips;
}

void IntroController::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer.stop();
    QObject::disconnect(m_firstFrame);
    QPointer<IntroController> self(this);
    Q_EMIT finished();
    // Only a screen still there leads on. The route change takes it away: nothing of it is
    // touched afterwards.
    if (self)
        navigator().replace(nextRoute());
}

} // namespace kelm
