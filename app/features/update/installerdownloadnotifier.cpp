/*
 * Drives an installer download for the page and launches the result. Progress reports become the
 * published state through a callback, while the file itself comes back through the awaited result
 * and is kept in m_installer. A launch needs both the done state and that file, and a refusal at
 * launch turns the state back to error.
 */
#include "features/update/installerdownloadnotifier.h"

#include "features/update/logging.h"
#include "features/update/updatesettings.h"

#include "core/startup/applicationexit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

namespace kelm {

const Provider<InstallerDownloadNotifier> installerDownloadProvider{
    "installerDownloadProvider", [](StateContainer &c) -> Result<std::unique_ptr<InstallerDownloadNotifier>> {
        return std::make_unique<InstallerDownloadNotifier>(c);
    }};

InstallerDownloadNotifier::InstallerDownloadNotifier(StateContainer &container)
    : m_container(container), m_runner(systemInstallerRunner()), m_tempFolder(QDir::tempPath()),
      // Through the event loop, so that queued writes and running recordings end properly.
      m_exit([](int code) { exitApplication(code); })
{
}

QCoro::Task<void> InstallerDownloadNotifier::startInstallerDownload(UpdateInfo info)
{
    if (value().state == DownloadState::downloading)
        co_return;
    QPointer<InstallerDownloadNotifier> self(this);
    // Dropped at once, so a new download that fails leaves no earlier installer to launch.
    m_installer.reset();
    InstallerDownloadContext context{m_transport, m_tempFolder, m_runner, UpdateSettings::publisher(m_container)};
    // Holds a QPointer because the download can outlive the notifier; reports that come later are
    // dropped.
    auto callback = [self](InstallerDownloadProgress progress) {
        if (self)
            self->publish(std::move(progress));
    };
    auto download = downloadInstaller(std::move(info), callback, std::move(context));
    Result<InstallerFile> file = co_await std::move(download);
    if (!self || !file)
        co_return; // the error state is already published
    m_installer = std::move(*file);
}

void InstallerDownloadNotifier::launchInstaller()
{
    // The done state is published before m_installer is set, so a launch between the two does
    // nothing.
    if (!m_installer || value().state != DownloadState::done)
        return;
    const InstallerRunner::Report report = m_runner->launch(*m_installer, UpdateSettings::publisher(m_container));
    if (report.ok()) {
        qCInfo(lcUpdate) << "🚀 Installateur lancé, fermeture de l'application";
        if (m_exit)
            m_exit(0);
        return;
    }
    // The file was not refused here, so it and the done state are kept and the launch can be tried
    // again.
    if (report.outcome == installer::Outcome::StartFailed) {
        qCWarning(lcUpdate) << "⚠️ Lancement de l'installateur impossible:" << report.reason;
        return;
    }
    qCWarning(lcUpdate) << "⚠️ Installateur refusé au lancement:" << report.reason;
    // A refused file is deleted and forgotten, so another launch needs a new download first.
    QFile::remove(m_installer->path);
    m_installer.reset();
    publish({DownloadState::error, 0.0, report.reason,
             report.outcome == installer::Outcome::Unsupported ? InstallerFailure::unsupported
                                                                : InstallerFailure::refused});
}

} // namespace kelm
