/*
 * Puts the Qt-free installer functions behind the InstallerRunner interface. Path, digest and
 * publisher are converted on the way in and the reason on the way back, while the outcome passes
 * unchanged; the runner keeps no state between calls.
 */
#include "features/update/installerrunner.h"

#include <QDir>

#include <filesystem>

namespace kelm {

namespace {

installer::Expected expectedOf(const InstallerFile &file, const QString &publisher)
{
    // The raw digest becomes lower-case hex, the form the platform check compares: the byte 0xAB
    // turns into "ab".
    return {std::uint64_t(file.size), file.sha256.toHex().toStdString(), publisher.toStdString()};
}

std::filesystem::path pathOf(const InstallerFile &file)
{
    return std::filesystem::path(QDir::toNativeSeparators(file.path).toStdU16String());
}

InstallerRunner::Report fromPlatform(const installer::Report &report)
{
    return {report.outcome, QString::fromStdString(report.reason)};
}

class SystemInstallerRunner final : public InstallerRunner {
public:
    bool supported() const override { return installer::supported(); }
    Report verify(const InstallerFile &file, const QString &publisher) override
    {
        return fromPlatform(installer::verify(pathOf(file), expectedOf(file, publisher)));
    }
    Report launch(const InstallerFile &file, const QString &publisher) override
    {
        return fromPlatform(installer::launch(pathOf(file), expectedOf(file, publisher)));
    }
};

} // namespace

std::shared_ptr<InstallerRunner> systemInstallerRunner()
{
    return std::make_shared<SystemInstallerRunner>();
}

} // namespace kelm
