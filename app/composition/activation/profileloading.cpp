/*
 * Holds the state of the loading dialog: shown, and after a delay also cancellable. Showing starts
 * a single-shot timer whose end makes the offer, and closing stops it, so an offer does not
 * outlive its dialog. A cancel only emits a signal; whoever listens has to end the work and close
 * the dialog.
 */
#include "composition/activation/profileloading.h"

#include <QQmlEngine>

namespace kelm {

ProfileLoading::ProfileLoading(QObject *parent) : QObject(parent)
{
    m_offerTimer.setSingleShot(true);
    connect(&m_offerTimer, &QTimer::timeout, this, [this] { setCancelOffered(m_shown); });
}

ProfileLoading &ProfileLoading::instance()
{
    static ProfileLoading *loading = new ProfileLoading(nullptr); // lives as long as the process
    return *loading;
}

ProfileLoading *ProfileLoading::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ProfileLoading::show()
{
    setCancelOffered(false);
    setShown(true);
    // Showing again while the dialog is up restarts the delay, so it counts from the latest call.
    m_offerTimer.start(m_offerDelay);
}

void ProfileLoading::cancel()
{
    if (m_shown && m_cancelOffered)
        Q_EMIT cancelRequested();
}

void ProfileLoading::setCancelOffered(bool offered)
{
    if (m_cancelOffered == offered)
        return;
    m_cancelOffered = offered;
    Q_EMIT cancelOfferedChanged();
}

void ProfileLoading::setShown(bool shown)
{
    if (!shown) {
        m_offerTimer.stop();
        setCancelOffered(false);
    }
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

} // namespace kelm
