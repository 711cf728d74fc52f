/*
 * Fetches an installer to disk in one coroutine and hands it over only after a chain of checks.
 * System, address, version and folder are tested before any request; then the response is streamed
 * into a QSaveFile while its hash, size and first two bytes are gathered, and the runner verifies
 * the finished file last. Each refusal leaves through the local fail, which cleans up, logs,
 * reports and builds the error, so a run that reaches its end reports either one error or done.
 */
#include "features/update/installerdownload.h"

#include "core/http/httpstream.h"
#include "features/update/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace kelm {

QString downloadStateText(DownloadState state)
{
    switch (state) {
    case DownloadState::idle: return QStringLiteral("DownloadState.idle");
    case DownloadState::downloading: return QStringLiteral("DownloadState.downloading");
    case DownloadState::done: return QStringLiteral("DownloadState.done");
    case DownloadState::error: return QStringLiteral("DownloadState.error");
    }
    return {};
}

QString installerPath(const QString &folder, const QString &version)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("KELM_PRO_") + version
                                                         + QStringLiteral(".exe")));
}

namespace {

struct Failure {
    InstallerFailure kind = InstallerFailure::download;
    QString text;
};

} // namespace

// The parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once the caller's statement is over and a co_await is still pending.
QCoro::Task<Result<InstallerFile>> downloadInstaller(UpdateInfo info,
                                                     std::function<void(InstallerDownloadProgress)> callback,
                                                     InstallerDownloadContext context)
{
    auto report = [&](InstallerDownloadProgress progress) {
        if (callback)
            callback(std::move(progress));
    };
    // Callers pass an empty path until the final name is known to be free. After that, the removal
    // matters for a file that was committed and then refused.
    auto fail = [&](const Failure &failure, const QString &path) -> Result<InstallerFile> {
        if (!path.isEmpty() && QFileInfo::exists(path))
            QFile::remove(path);
        qCWarning(lcUpdate) << "⚠️ Téléchargement de l'installateur:" << failure.text;
        report({DownloadState::error, 0.0, failure.text, failure.kind});
        return makeError(failure.text);
    };

    // Tested before anything is reported or fetched, so an unsupported system goes straight to the
    // error state without showing a download.
    if (!context.runner || !context.runner->supported())
        co_return fail({InstallerFailure::unsupported,
                        QStringLiteral("Pas d'installateur exécutable sur ce système")},
                       {});
    report({DownloadState::downloading, 0.0, std::nullopt, InstallerFailure::none});

    const QUrl url(info.downloadUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        co_return fail({InstallerFailure::download,
                        QStringLiteral("Adresse d'installateur refusée (https seulement)")},
                       {});
    // The version names the file: only digits and dots may reach the path.
    if (!isDottedNumber(info.version))
        co_return fail({InstallerFailure::download, QStringLiteral("Version invalide: %1").arg(info.version)}, {});
    if (context.tempFolder.isEmpty() || !QFileInfo(context.tempFolder).isDir())
        co_return fail({InstallerFailure::download, QStringLiteral("Dossier temporaire introuvable")}, {});

    const QString path = installerPath(context.tempFolder, info.version);
    // A file left from an earlier download of the same version goes first, so it can't be mistaken
    // for the result of this one.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        co_return fail({InstallerFailure::download,
                        QStringLiteral("Ancien installateur impossible à supprimer: %1").arg(path)},
                       {});

    // Written beside the final name and moved there only when complete.
    QSaveFile file(path);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    QByteArray header;
    qint64 total = 0;
    qint64 received = 0;

    // The stream ends its transfer when it goes, whichever way this returns.
    HttpStream stream(context.transport.clientOrShared(), url, context.transport.options);
    QCoro::Task<Result<HttpResponse>> heading = stream.head();
    const Result<HttpResponse> head = co_await std::move(heading);
    if (!head)
        co_return fail({InstallerFailure::download, head.errorMessage()}, path);
    if (head->status != 200)
        co_return fail({InstallerFailure::download, QStringLiteral("Statut HTTP %1").arg(head->status)}, path);
    // 0 stands for an unknown length: no fraction is then reported while reading, and the size
    // check after the loop is skipped.
    total = std::max<qint64>(head->announcedLength(), 0);
    if (!file.open(QIODevice::WriteOnly))
        co_return fail({InstallerFailure::download, QStringLiteral("Écriture impossible: %1").arg(file.errorString())},
                       path);

    QByteArray piece(256 * 1024, Qt::Uninitialized);
    for (;;) {
        QCoro::Task<Result<qsizetype>> reading = stream.read(piece.data(), piece.size());
        const Result<qsizetype> n = co_await std::move(reading);
        if (!n) {
            file.cancelWriting();
            co_return fail({InstallerFailure::download, n.errorMessage()}, path);
        }
        if (*n == 0)
            break;
        const QByteArrayView part(piece.constData(), *n);
        if (file.write(part.data(), part.size()) != part.size()) {
            // Taken before cancelWriting, which can replace the error text.
            const QString why = QStringLiteral("Écriture impossible: %1").arg(file.errorString());
            file.cancelWriting();
            co_return fail({InstallerFailure::download, why}, path);
        }
        sha256.addData(part);
        // A read may bring a single byte, so the header can take two reads: "M" from one, then one
        // more byte from the next.
        if (header.size() < 2)
            header.append(part.first(std::min<qsizetype>(2 - header.size(), part.size())));
        received += *n;
        // With 12,000,000 bytes announced, 3,000,000 received report 0.25.
        if (total >= 1)
            report({DownloadState::downloading, qBound(0.0, double(received) / double(total), 1.0),
                    std::nullopt, InstallerFailure::none});
    }
    // The end of the stream alone doesn't prove a whole file: 9,000,000 bytes of an announced
    // 10,000,000 stop here, before the commit, so nothing appears under the final name.
    if (total > 0 && received != total) {
        file.cancelWriting();
        co_return fail({InstallerFailure::download, QStringLiteral("Installateur incomplet")}, path);
    }
    if (header != QByteArrayLiteral("MZ")) {
        file.cancelWriting();
        co_return fail({InstallerFailure::download, QStringLiteral("Le fichier n'est pas un programme Windows")},
                       path);
    }
    // Until here the data sits in QSaveFile's temporary file. The commit moves it to the final
    // name, which the verification is given, and from then on fail has a file to remove.
    if (!file.commit())
        co_return fail({InstallerFailure::download,
                        QStringLiteral("Écriture impossible: %1").arg(file.errorString())},
                       path);

    // Carries the size and hash of the bytes as they were received, gathered in the loop without
    // reading the file again.
    const InstallerFile installer{path, received, sha256.result()};
    const InstallerRunner::Report trust = context.runner->verify(installer, context.publisher);
    if (!trust.ok())
        co_return fail({trust.outcome == installer::Outcome::Unsupported ? InstallerFailure::unsupported
                                                                          : InstallerFailure::refused,
                        trust.reason},
                       path);

    // Reported before the result is returned, so a listener sees done before the awaiting caller
    // has the file.
    report({DownloadState::done, 1.0, std::nullopt, InstallerFailure::none});
    co_return installer;
}

} // namespace kelm
