#include "features/popout/popoutcontroller.h"

#include "core/http/httpclient.h"
#include "features/popout/logging.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace kelm {

PopoutController::PopoutController(PopoutArguments arguments, QObject *parent)
    : QObject(parent), m_arguments(std::move(arguments)), m_index(m_arguments.startIndex)
{
    // The command line is checked before the window is made; a list that is empty or an index
    // outside it shows an unnamed channel with no address rather than failing.
    if (m_index < 0 || m_index >= count())
        m_index = 0;
    m_overlayTimer.setSingleShot(true);
    // "4 s after the last move" to the millisecond, not within the 5 % of a coarse timer.
    m_overlayTimer.setTimerType(Qt::PreciseTimer);
    m_overlayTimer.setInterval(overlayHideMs);
    connect(&m_overlayTimer, &QTimer::timeout, this, [this] { setOverlayVisible(false); });
}

PopoutController::~PopoutController()
{
    m_overlayTimer.stop();
}

const PopoutChannel *PopoutController::current() const
{
    if (m_index < 0 || m_index >= count())
        return nullptr;
    return &m_arguments.channels[std::size_t(m_index)];
}

QString PopoutController::channelName() const
{
    const PopoutChannel *channel = current();
    if (!channel || !channel->fields.contains(QStringLiteral("name")))
        return QStringLiteral("Chaîne");
    return channel->name();
}

QString PopoutController::channelUrl() const
{
    const PopoutChannel *channel = current();
    return channel ? channel->url() : QString();
}

void PopoutController::showWindow(QWindow *window)
{
    if (!window)
        return;
    m_window = window;
    window->setFlags(Qt::Window | Qt::FramelessWindowHint);
    const QSize size(windowWidth, windowHeight);
    window->resize(size);
    if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->setPosition(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    }
    window->show();
    window->requestActivate();
    m_ready = true;
    Q_EMIT readyChanged();
    qCInfo(lcPopout).noquote() << "🪟 Fenêtre Pop-out prête:" << channelName();
    showOverlay();
}

void PopoutController::setOverlayVisible(bool visible)
{
    if (visible == m_overlayVisible)
        return;
    m_overlayVisible = visible;
    Q_EMIT overlayVisibleChanged();
}

void PopoutController::showOverlay()
{
    setOverlayVisible(true);
    m_overlayTimer.start();
}

void PopoutController::hideOverlay()
{
    m_overlayTimer.stop();
    setOverlayVisible(false);
}

void PopoutController::step(int delta)
{
    const int n = count();
    if (n > 0) {
        const QString before = channelUrl();
        const int next = ((m_index + delta) % n + n) % n;
        if (next != m_index) {
            m_index = next;
            Q_EMIT indexChanged();
            if (channelUrl() != before)
                Q_EMIT channelUrlChanged();
        }
    }
    showOverlay();
}

void PopoutController::nextChannel()
{
    step(1);
}

void PopoutController::previousChannel()
{
    step(-1);
}

void PopoutController::startDrag()
{
    showOverlay();
    if (m_window)
        m_window->startSystemMove();
}

void PopoutController::toggleFullScreen()
{
    const bool wasFullScreen = m_window ? m_window->visibility() == QWindow::FullScreen : m_fullScreen;
    if (m_window) {
        if (wasFullScreen)
            m_window->showNormal();
        else
            m_window->showFullScreen();
    }
    if (m_fullScreen != !wasFullScreen) {
        m_fullScreen = !wasFullScreen;
        Q_EMIT fullScreenChanged();
    }
    showOverlay();
}

void PopoutController::close()
{
    m_overlayTimer.stop();
    qCInfo(lcPopout) << "👋 Fenêtre Pop-out fermée";
    Q_EMIT exitRequested(0);
}

void PopoutController::logError(const QString &message)
{
    // Engine messages carry the stream's address, and with it the account.
    qCWarning(lcPopout).noquote() << "⚠️ Erreur Pop-out: " + redactUrl(message);
}

void PopoutController::notePlaying()
{
    qCInfo(lcPopout).noquote() << "▶️ Pop-out: lecture de" << channelName();
}

} // namespace kelm
