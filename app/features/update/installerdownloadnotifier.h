#pragma once

#include "core/state/statecontainer.h"
#include "features/update/installerdownload.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kelm {

// Holds the installer download's progress for the whole process, so that it survives leaving
// and reopening the settings screen, and the downloaded installer that the launch starts.
class InstallerDownloadNotifier : public StateHolder<InstallerDownloadProgress> {
    Q_OBJECT

public:
    explicit InstallerDownloadNotifier(StateContainer &container);

    // Downloads the release's installer, publishing its progress. Ends when the download has
    // ended, either way; never fails. Does nothing while a download runs.
    QCoro::Task<void> startInstallerDownload(UpdateInfo info);

    // Checks the downloaded installer once more, starts it and ends the app with exit code 0.
    // Without an installer, nothing. An installer that fails the check is deleted and the
    // state shows why; one that does not start leaves the app as it is.
    void launchInstaller();

    const std::optional<InstallerFile> &installer() const { return m_installer; }

    // What downloads and starts; the system's by default. For tests.
    void setTransport(UpdateTransport transport) { m_transport = std::move(transport); }
    void setRunner(std::shared_ptr<InstallerRunner> runner) { m_runner = std::move(runner); }
    void setTempFolder(QString folder) { m_tempFolder = std::move(folder); }
    void setExitFunction(std::function<void(int)> exit) { m_exit = std::move(exit); }

private:
    StateContainer &m_container;
    UpdateTransport m_transport;
    std::shared_ptr<InstallerRunner> m_runner;
    QString m_tempFolder;
    std::function<void(int)> m_exit;
    std::optional<InstallerFile> m_installer;
};

extern const Provider<InstallerDownloadNotifier> installerDownloadProvider;

} // namespace kelm
