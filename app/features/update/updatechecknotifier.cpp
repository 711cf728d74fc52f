/*
 * Asks the update service for its manifest and publishes whether it offers a newer release.
 * checkForUpdate publishes loading, awaits fetchUpdateInfo and publishes the answer.
 * fetchUpdateInfo tries the memo, then the network, and falls back on the stored manifest when the
 * service can't be reached or its answer can't be read. A fetched manifest enters the memo and the
 * settings only after it has parsed and passed isOnUpdateHost; the version is compared last, each
 * time an answer is given.
 */
#include "features/update/updatechecknotifier.h"

#include "features/update/logging.h"
#include "features/update/updatesettings.h"

#include <QPointer>

namespace kelm {

namespace {

// One hour. The comparison is strict: an answer 3,599,999 ms old is used again, one 3,600,000 ms
// old is not.
constexpr qint64 memoLifetimeMs = 3'600'000;

std::optional<UpdateInfo> offered(const UpdateInfo &info)
{
    if (isNewerVersion(info.version))
        return info;
    return std::nullopt;
}

} // namespace

const Provider<UpdateCheckNotifier> updateCheckProvider{
    "updateCheckProvider", [](StateContainer &c) -> Result<std::unique_ptr<UpdateCheckNotifier>> {
        return std::make_unique<UpdateCheckNotifier>(c);
    }};

UpdateCheckNotifier::UpdateCheckNotifier(StateContainer &container, const Clock &clock)
    : m_container(container), m_clock(clock)
{
}

QCoro::Task<void> UpdateCheckNotifier::checkForUpdate(bool force)
{
    // The notifier may be destroyed while the coroutine is suspended, so this guard is tested
    // after the co_await, before any member is touched.
    QPointer<UpdateCheckNotifier> self(this);
    publish(UpdateCheckState{true, std::nullopt});
    auto fetching = fetchUpdateInfo(force);
    Result<std::optional<UpdateInfo>> answer = co_await std::move(fetching);
    if (!self)
        co_return;
    if (!answer) {
        qCWarning(lcUpdate) << "⚠️ Vérification des mises à jour impossible:" << answer.errorMessage();
        publish(UpdateCheckState{false, std::nullopt});
        co_return;
    }
    // Tells "nothing newer" from "nobody to ask". notSetUp is true whenever the host setting gives
    // no manifest address, also when a host is set but unusable; a setting that can't be read
    // leaves it false.
    const Result<QString> host = UpdateSettings::serviceHost(m_container);
    const bool notSetUp = host && !updateManifestUrl(*host);
    publish(UpdateCheckState{false, std::move(*answer), notSetUp});
}

QCoro::Task<Result<std::optional<UpdateInfo>>> UpdateCheckNotifier::fetchUpdateInfo(bool force)
{
    // Taken before the request, so the memo's age counts from the start of the check and a slow
    // answer does not lengthen its life.
    const qint64 now = m_clock.nowMs();
    if (!force && m_memo && now - m_memo->atMs < memoLifetimeMs)
        co_return offered(m_memo->info);

    const Result<QString> host = UpdateSettings::serviceHost(m_container);
    if (!host)
        co_return host.error();
    const std::optional<QUrl> url = updateManifestUrl(*host);
    if (!url) {
        if (!host->isEmpty())
            qCWarning(lcUpdate) << "⚠️ Hôte du service de mise à jour invalide:" << *host;
        co_return std::optional<UpdateInfo>();
    }

    QPointer<UpdateCheckNotifier> self(this);
    // A copy, so the header and limits set for this request don't pile up in the transport's own
    // options.
    HttpOptions options = m_transport.options;
    options.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
    options.totalTimeout = m_transport.manifestLimit;
    options.maxBodyBytes = m_transport.manifestMaxBytes;
    auto request = httpGet(m_transport.clientOrShared(), *url, options);
    const Result<HttpResponse> response = co_await std::move(request);
    if (!self)
        co_return std::optional<UpdateInfo>();

    if (!response) {
        qCInfo(lcUpdate) << "ℹ️ Service de mise à jour injoignable:" << response.errorMessage();
        co_return answerFromStored(*host);
    }
    if (response->status != 200) {
        qCInfo(lcUpdate) << "ℹ️ Service de mise à jour: statut" << response->status;
        co_return std::optional<UpdateInfo>();
    }
    const Result<QString> text = decodeManifestBody(response->body, response->header("Content-Type"));
    if (!text) {
        qCWarning(lcUpdate) << "⚠️" << text.errorMessage();
        co_return answerFromStored(*host);
    }
    const Result<UpdateInfo> info = parseUpdateManifest(*text);
    if (!info) {
        qCWarning(lcUpdate) << "⚠️" << info.errorMessage();
        co_return answerFromStored(*host);
    }
    // The installer is fetched from where the manifest says: only the update service itself
    // may serve it, whoever answered for the manifest.
    if (!isOnUpdateHost(info->downloadUrl, *host)) {
        qCWarning(lcUpdate) << "⚠️ Manifeste refusé: son installateur n'est pas servi en https par le service de mise à jour";
        co_return std::optional<UpdateInfo>();
    }
    // The memo and the store are written before the version is compared, so they keep the latest
    // accepted manifest even when it is not newer than this build. The text itself is stored,
    // which lets answerFromStored put it through the same parser.
    m_memo = UpdateMemo{*info, now};
    UpdateSettings::storeLastManifest(m_container, *text);
    co_return offered(*info);
}

Result<std::optional<UpdateInfo>> UpdateCheckNotifier::answerFromStored(const QString &host)
{
    // A failed read of the settings is passed on as an error, while settings that hold no manifest
    // are an ordinary answer of none.
    const Result<std::optional<QString>> stored = UpdateSettings::lastManifest(m_container);
    if (!stored)
        return stored.error();
    if (!stored->has_value())
        return std::optional<UpdateInfo>();
    // The first * opens the Result and the second the optional inside it; both were tested above.
    const Result<UpdateInfo> info = parseUpdateManifest(**stored);
    if (!info) {
        qCWarning(lcUpdate) << "⚠️ Manifeste enregistré illisible:" << info.errorMessage();
        return std::optional<UpdateInfo>();
    }
    // A stored manifest may come from a restored backup: its installer must still come from
    // the update service itself.
    if (!isOnUpdateHost(info->downloadUrl, host)) {
        qCWarning(lcUpdate) << "⚠️ Manifeste enregistré ignoré: son installateur n'est pas servi en https par le service de mise à jour";
        return std::optional<UpdateInfo>();
    }
    return offered(*info);
}

void checkForUpdate(StateContainer &container, bool force)
{
    Result<UpdateCheckNotifier *> notifier = container.read(updateCheckProvider);
    // Dropping the returned task does not stop the check: a QCoro task starts running when called
    // and carries on without its handle. When the provider can't be read, no check starts.
    if (notifier)
        (*notifier)->checkForUpdate(force); // not awaited
}

} // namespace kelm
