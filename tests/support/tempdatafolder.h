#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace kelm::test {

// A throw-away home for one test: HOME, the XDG folders and TMPDIR point into a temporary
// directory for the object's lifetime and are restored afterwards, so QStandardPaths (the app's
// data folder, Documents, the temporary folder) never touches the real user's files.
// Not for tests that run several of these at once on different threads: the environment is
// process-wide.
class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder &) = delete;
    TempDataFolder &operator=(const TempDataFolder &) = delete;

    bool isValid() const;
    // The temporary directory holding everything below.
    QString root() const;
    QString home() const;
    // QStandardPaths::AppDataLocation while this object lives; created up front.
    QString dataFolder() const;
    // QStandardPaths::DocumentsLocation, where recordings and downloads go by default; created.
    QString documentsFolder() const;
    // QDir::tempPath() while this object lives; created.
    QString tempFolder() const;

    // Paths and helpers relative to dataFolder().
    QString filePath(const QString &relative) const;
    bool writeFile(const QString &relative, const QByteArray &content) const;
    // Empty when the file cannot be read.
    QByteArray readFile(const QString &relative) const;
    bool exists(const QString &relative) const;
    // Entry names directly in dataFolder(), sorted.
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
    QString m_dataFolder;
    QString m_documentsFolder;
};

} // namespace kelm::test
