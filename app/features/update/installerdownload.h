#pragma once

#include "core/result.h"
#include "features/update/installerrunner.h"
#include "features/update/updateinfo.h"
#include "features/update/updatetransport.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kelm {

enum class DownloadState { idle, downloading, done, error };

// "DownloadState." followed by the value's name.
QString downloadStateText(DownloadState state);

// Why a download ended in error, so that the tab can say it plainly.
enum class InstallerFailure {
    none,
    download,    // the transfer or the file: "update_download_error"
    unsupported, // this system runs no installer
    refused,     // the file is not a trusted installer (signature, publisher, changed content)
};

struct InstallerDownloadProgress {
    DownloadState state = DownloadState::idle;
    double progress = 0.0; // 0.0 to 1.0
    std::optional<QString> errorText;
    InstallerFailure failure = InstallerFailure::none;

    friend bool operator==(const InstallerDownloadProgress &, const InstallerDownloadProgress &) = default;
};

// Where a download goes and what checks it.
struct InstallerDownloadContext {
    UpdateTransport transport;
    QString tempFolder;  // the user's temporary folder
    std::shared_ptr<InstallerRunner> runner;
    QString publisher;   // the signer an installer must have
};

// "KELM_PRO_<version>.exe" in the folder, as a native path.
QString installerPath(const QString &folder, const QString &version);

// Downloads the release's installer into the temporary folder, reporting progress, and checks
// it before it counts as done: the announced length, the executable header, and the system's
// trust check (signature and publisher). Any failure leaves no file behind, reports the error
// state and fails. Only https addresses are fetched.
QCoro::Task<Result<InstallerFile>> downloadInstaller(UpdateInfo info,
                                                     std::function<void(InstallerDownloadProgress)> callback,
                                                     InstallerDownloadContext context);

} // namespace kelm
