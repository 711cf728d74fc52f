#include "catalogue/m3u/m3uloader.h"

#include "catalogue/logging.h"
#include "catalogue/m3u/m3uparser.h"
#include "core/http/httpprofile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <cctype>
#include <exception>
#include <memory>

namespace kelm {

namespace {

using SharedResult = std::shared_ptr<Result<ContentList>>;

// QFuture hands results out by copy; sharing the one result avoids copying 100k pointers.
SharedResult share(Result<ContentList> result)
{
    return std::make_shared<Result<ContentList>>(std::move(result));
}

Result<ContentList> parseUnguarded(const QByteArray &utf8, const QString &accountKey)
{
    try {
        return parseM3u(QByteArrayView(utf8), accountKey);
    } catch (const std::exception &e) {
        return makeError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return makeError(QStringLiteral("erreur inconnue"));
    }
}

// Runs on the worker: nothing may escape it, and a failure leaves a trace in the log.
Result<ContentList> parseGuarded(const QByteArray &utf8, const QString &accountKey)
{
    Result<ContentList> result = parseUnguarded(utf8, accountKey);
    if (!result)
        qCWarning(lcCatalogue).noquote() << "Erreur parsing M3U: " + result.errorMessage();
    return result;
}

Result<ContentList> readAndParse(const QString &path, const QString &accountKey, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Impossible de lire le fichier M3U %1: %2")
                             .arg(path, file.errorString()));
    if (maxBytes >= 0 && file.size() > maxBytes)
        return makeError(QStringLiteral("Fichier M3U trop grand (%1 octets): %2").arg(file.size()).arg(path));
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::exception &e) {
        return makeError(QStringLiteral("Impossible de lire le fichier M3U %1: %2")
                             .arg(path, QString::fromLocal8Bit(e.what())));
    }
    if (file.error() != QFileDevice::NoError)
        return makeError(QStringLiteral("Impossible de lire le fichier M3U %1: %2")
                             .arg(path, file.errorString()));
    return parseGuarded(bytes, accountKey);
}

// httpGet masks query and path secrets, not a password in the URL's user info: URLs in the
// text lose theirs, then any leftover of the password goes (a short one would blank out
// ordinary words, so it is left to the URL masking).
QString maskUserInfoPassword(const QString &text, const QUrl &url)
{
    const QString password = url.password(QUrl::FullyDecoded);
    return password.size() >= 3 ? maskSecrets(text, {password}) : redactUrl(text);
}

// Panels answer an expired or unknown account with a web page and status 200; its one long
// line would otherwise pass for a stream URL.
bool looksLikeMarkup(const QByteArray &body)
{
    qsizetype i = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i])))
        ++i;
    return i < body.size() && body[i] == '<';
}

} // namespace

QString shownPlaylistAddress(const QString &address)
{
    return redactUrl(maskUserInfoPassword(address, QUrl(address)));
}

QCoro::Task<Result<ContentList>> parseM3uInBackground(QByteArray utf8, QString accountKey)
{
    // Tasks and futures are made outside the co_await in this file: g++ 12 can destroy
    // temporaries of a co_await expression twice.
    QFuture<SharedResult> parsing = QtConcurrent::run(
        [utf8 = std::move(utf8), accountKey] { return share(parseGuarded(utf8, accountKey)); });
    const SharedResult result = co_await parsing;
    co_return std::move(*result);
}

QCoro::Task<Result<ContentList>> fetchM3u(QString address, QString accountKey, M3uLoadOptions options)
{
    const QUrl url(address);
    const QString shown = shownPlaylistAddress(address);
    if (!url.isValid() || url.host().isEmpty())
        co_return makeError(QStringLiteral("Adresse de playlist invalide: %1").arg(shown));

    qCInfo(lcCatalogue).noquote() << "📥 Téléchargement M3U: " + shown;
    HttpOptions http = std::move(options.http);
    http.maxBodyBytes = options.maxBytes;
    QCoro::Task<Result<HttpResponse>> download = httpGet(HttpProfile::Playlist, url, std::move(http));
    Result<HttpResponse> response = co_await std::move(download);
    if (!response)
        co_return makeError(maskUserInfoPassword(response.errorMessage(), url));
    if (!response->isSuccess())
        co_return makeError(QStringLiteral("Erreur HTTP %1: %2").arg(response->status).arg(shown));

    if (looksLikeMarkup(response->body))
        co_return makeError(QStringLiteral("La réponse n'est pas une playlist M3U: %1").arg(shown));

    QCoro::Task<Result<ContentList>> parsing = parseM3uInBackground(std::move(response->body), accountKey);
    Result<ContentList> items = co_await std::move(parsing);
    if (!items)
        co_return makeError(QStringLiteral("%1: %2").arg(items.errorMessage(), shown));
    if (items->empty())
        co_return makeError(QStringLiteral("Aucune chaîne dans la playlist: %1").arg(shown));
    qCInfo(lcCatalogue).noquote() << QStringLiteral("✅ M3U chargée: %1 entrées").arg(items->size());
    co_return items;
}

QCoro::Task<Result<ContentList>> readM3uFile(QString path, QString accountKey, M3uLoadOptions options)
{
    // Reading a large file is also kept off the UI thread, together with the parse.
    QFuture<SharedResult> reading =
        QtConcurrent::run([path, accountKey, maxBytes = options.maxBytes] {
            return share(readAndParse(path, accountKey, maxBytes));
        });
    const SharedResult result = co_await reading;
    if (!*result)
        co_return result->error();
    if ((*result)->empty())
        co_return makeError(QStringLiteral("Aucune chaîne dans la playlist: %1").arg(path));
    co_return std::move(*result);
}

} // namespace kelm
