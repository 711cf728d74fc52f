/*
 * Decides whether a stored path counts as the queue's own output, and shapes a finished job for
 * display and for the player. The path check looks at the text first and asks the file system only
 * to compare folders. No state is kept.
 */
#include "recording/downloads/downloadedfile.h"

#include "recording/downloads/downloadjob.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kelm {

namespace {

// The folder as the file system resolves it when it exists, else cleaned.
QString resolvedFolder(const QString &folder)
{
    // The canonical path resolves links but is empty for a folder that does not exist, hence the
    // fallback.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

} // namespace

bool isQueueOutput(const QString &path, const QString &downloadFolder)
{
    const QString normal = QDir::fromNativeSeparators(path);
    if (normal.isEmpty() || downloadFolder.isEmpty() || !QDir::isAbsolutePath(normal))
        return false;
    const QFileInfo file(normal);
    static const QRegularExpression queueName(QStringLiteral("^DL_[^/\\\\]*\\.[A-Za-z0-9]{1,5}$"));
    if (!queueName.match(file.fileName()).hasMatch())
        return false;
    // Only the direct parent is compared, so a file in a subfolder fails. Resolving both sides
    // lets a link to the folder match the folder itself.
    return resolvedFolder(file.absolutePath()) == resolvedFolder(QDir::fromNativeSeparators(downloadFolder));
}

QString formatDownloadSize(qint64 bytes)
{
    constexpr qint64 mib = 1048576;
    constexpr qint64 gib = 1073741824;
    // The -1 of an unknown size ends here too.
    if (bytes < 1)
        return QString();
    if (bytes < mib)
        return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" Ko");
    if (bytes >= gib)
        return QString::number(double(bytes) / double(gib), 'f', 2) + QStringLiteral(" Go");
    // 13107200 bytes / 1048576 gives "12.5 Mo".
    return QString::number(double(bytes) / double(mib), 'f', 1) + QStringLiteral(" Mo");
}

ContentItemPtr downloadedItem(const DownloadJob &job, const QString &fileUrl)
{
    return makeContentItem(job.cid, job.name, QStringLiteral("Downloads"), fileUrl, job.logo, std::nullopt,
                           ExtraMap{{QStringLiteral("type"), BoxValue("movie")},
                                    {QStringLiteral("is_local"), BoxValue(true)}});
}

} // namespace kelm
