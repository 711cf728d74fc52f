#include "recording/ffmpeg/ffmpegprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kelm {

namespace {

#ifdef Q_OS_WIN
const QString programFileName = QStringLiteral("ffmpeg.exe");
#else
const QString programFileName = QStringLiteral("ffmpeg");
#endif

} // namespace

QString ffmpegProgramIn(const QString &executableFolder)
{
    if (executableFolder.isEmpty())
        return QStringLiteral("ffmpeg");
    // The resolved folder: a link to the program still finds the ffmpeg shipped beside it.
    const QString folder = QFileInfo(executableFolder).canonicalFilePath();
    if (folder.isEmpty())
        return QStringLiteral("ffmpeg");
    const QFileInfo beside(QDir(folder).filePath(programFileName));
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStringLiteral("ffmpeg");
}

QString ffmpegProgram()
{
    return ffmpegProgramIn(QCoreApplication::applicationDirPath());
}

} // namespace kelm
