/*
 * Turns the state of two notifiers, the update check and the installer download, into values a QML
 * tab can bind to, and hands the tab's button presses back to them. The getters cache nothing:
 * they read the notifiers anew at each call, and a change of either notifier emits the one
 * changed() signal that makes the bindings read again. The helpers in the unnamed namespace turn a
 * null container or a failed read into null or a default, so the getters work without a container
 * too.
 */
#include "features/update/updatetabcontroller.h"

#include "features/update/installerdownloadnotifier.h"
#include "features/update/updatechecknotifier.h"

#include <cmath>

namespace kelm {

namespace {

UpdateCheckNotifier *checkOf(StateContainer *container)
{
    if (!container)
        return nullptr;
    Result<UpdateCheckNotifier *> notifier = container->read(updateCheckProvider);
    return notifier ? *notifier : nullptr;
}

InstallerDownloadNotifier *downloadOf(StateContainer *container)
{
    if (!container)
        return nullptr;
    Result<InstallerDownloadNotifier *> notifier = container->read(installerDownloadProvider);
    return notifier ? *notifier : nullptr;
}

// The pointer leads into the check notifier's own value: use it at once and do not keep it across
// a change of the check. It is null while a check runs, even if the info of an earlier one is
// still there.
const UpdateInfo *offered(StateContainer *container)
{
    UpdateCheckNotifier *check = checkOf(container);
    if (!check || check->value().loading || !check->value().info)
        return nullptr;
    return &*check->value().info;
}

InstallerDownloadProgress progressOf(StateContainer *container)
{
    InstallerDownloadNotifier *download = downloadOf(container);
    return download ? download->value() : InstallerDownloadProgress{};
}

} // namespace

UpdateTabController::UpdateTabController(QObject *parent)
    : UpdateTabController(StateContainer::current(), parent)
{
}

UpdateTabController::UpdateTabController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    if (m_container) {
        m_container->watch(updateCheckProvider, this, [this] { Q_EMIT changed(); });
        m_container->watch(installerDownloadProvider, this, [this] { Q_EMIT changed(); });
    }
}

QString UpdateTabController::currentVersionText() const
{
    return QStringLiteral("KELM PRO v") + QString::fromLatin1(builtInVersion);
}

bool UpdateTabController::checking() const
{
    UpdateCheckNotifier *check = checkOf(m_container);
    return check && check->value().loading;
}

bool UpdateTabController::hasUpdate() const
{
    return offered(m_container);
}

bool UpdateTabController::notSetUp() const
{
    UpdateCheckNotifier *check = checkOf(m_container);
    return check && !check->value().loading && check->value().notSetUp;
}

QString UpdateTabController::version() const
{
    const UpdateInfo *info = offered(m_container);
    return info ? info->version : QString();
}

QString UpdateTabController::date() const
{
    const UpdateInfo *info = offered(m_container);
    return info ? info->date : QString();
}

QString UpdateTabController::notes() const
{
    const UpdateInfo *info = offered(m_container);
    return info ? info->notes : QString();
}

bool UpdateTabController::mandatory() const
{
    const UpdateInfo *info = offered(m_container);
    return info && info->mandatory;
}

QString UpdateTabController::downloadState() const
{
    // Cuts off everything up to the first dot, so a text of the form "x.done" becomes "done", the
    // word installOrLaunch() compares with.
    return downloadStateText(progressOf(m_container).state).section(QLatin1Char('.'), 1);
}

double UpdateTabController::barValue() const
{
    const InstallerDownloadProgress progress = progressOf(m_container);
    return progress.state == DownloadState::done ? 1.0 : progress.progress;
}

// Rounds down, so a progress of 0.999 shows 99% and not 100% while the download still runs.
QString UpdateTabController::percentText() const
{
    const InstallerDownloadProgress progress = progressOf(m_container);
    if (progress.state == DownloadState::done)
        return QStringLiteral("100%");
    // The whole part; the small margin keeps 290,000 bytes of 1,000,000 from showing as 28
    // through the rounding of the division.
    const int percent = int(std::floor(progress.progress * 100.0 + 1e-9));
    return QString::number(percent) + QLatin1Char('%');
}

QString UpdateTabController::errorKey() const
{
    // The default also covers a download that has not failed, so this text is never empty;
    // downloadState tells whether there is an error to show.
    switch (progressOf(m_container).failure) {
    case InstallerFailure::unsupported: return QStringLiteral("update_install_unsupported");
    case InstallerFailure::refused: return QStringLiteral("update_install_refused");
    default: return QStringLiteral("update_download_error");
    }
}

void UpdateTabController::check()
{
    if (!m_container || checking())
        return;
    checkForUpdate(*m_container, true);
}

void UpdateTabController::install()
{
    const UpdateInfo *info = offered(m_container);
    InstallerDownloadNotifier *download = downloadOf(m_container);
    if (!info || !download)
        return;
    const DownloadState state = download->value().state;
    // Pressing again after an error is a retry. A press while downloading or once done does
    // nothing.
    if (state != DownloadState::idle && state != DownloadState::error)
        return;
    download->startInstallerDownload(*info); // not awaited: the tab follows the notifier
}

void UpdateTabController::installOrLaunch()
{
    // While a download runs this goes to install(), whose own look at the state ignores the press.
    if (downloadState() == QStringLiteral("done"))
        launch();
    else
        install();
}

void UpdateTabController::launch()
{
    if (InstallerDownloadNotifier *download = downloadOf(m_container))
        download->launchInstaller();
}

} // namespace kelm
