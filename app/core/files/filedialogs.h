#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelm {

// The platform's file and folder choosers, behind an interface so tests answer for the user.
// Each resolves to the chosen full path, or nothing when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // `nameFilters` as Qt writes them: "Playlists (*.m3u *.m3u8 *.txt)".
    virtual QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFolder() = 0;
    // A file to write: the dialog titled `title` proposes `defaultName` and lists the files of
    // `nameFilters`. The chosen path may name a file that does not exist yet. Choosers that
    // cannot save answer as if cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString defaultName, QStringList nameFilters);
};

} // namespace kelm
