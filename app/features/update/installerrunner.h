#pragma once

#include "features/update/installerplatform.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kelm {

// A downloaded installer as it must still be when it starts.
struct InstallerFile {
    QString path;
    qint64 size = 0;
    QByteArray sha256; // raw digest
};

// Checks and starts downloaded installers. The system's own (systemInstallerRunner) is the
// Windows check and start, or nothing on other systems; tests give their own.
class InstallerRunner {
public:
    struct Report {
        installer::Outcome outcome = installer::Outcome::Refused;
        QString reason;
        bool ok() const { return outcome == installer::Outcome::Ok; }
    };

    virtual ~InstallerRunner() = default;
    virtual bool supported() const = 0;
    virtual Report verify(const InstallerFile &file, const QString &publisher) = 0;
    virtual Report launch(const InstallerFile &file, const QString &publisher) = 0;
};

std::shared_ptr<InstallerRunner> systemInstallerRunner();

} // namespace kelm
