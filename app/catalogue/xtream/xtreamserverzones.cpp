/*
 * Finds out which time zone an account's server names, with at most one request in flight per
 * account. lookUp() answers from m_known, else joins the request listed in m_pending, else starts
 * askPanel(), whose callback clears the pending entry and stores the answer. zoneOf() and
 * prefetch() go through lookUp(), while knownZoneOf() only reads m_known. A JSON object counts as
 * an answer even when it holds no usable zone; failures are not stored, so a later call asks
 * again.
 */
#include "catalogue/xtream/xtreamserverzones.h"

#include "catalogue/logging.h"
#include "catalogue/xtream/xtreamurls.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPromise>

#include <QCoroFuture>

#include <functional>
#include <memory>

namespace kelm {

namespace {

QString accountKey(const XtreamAccount &account)
{
    // The line break keeps the parts apart: without it, "ab" with "c" and "a" with "bc" would
    // share a key. The password is not part of the key.
    return account.host + u'\n' + account.user;
}

// The reply's JSON object, read through a byte-order mark and surrounding blanks; none for a
// page that is not one (a maintenance page, a cut body).
std::optional<QJsonObject> accountInfoObject(const QByteArray &body)
{
    QByteArray text = body.trimmed();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QTimeZone> zoneOfAccountInfo(const QJsonObject &info)
{
    // A missing or wrongly typed member becomes an empty object or string along this chain, so it
    // ends as "no zone" below.
    const QString id = info.value(QLatin1String("server_info"))
                           .toObject()
                           .value(QLatin1String("timezone"))
                           .toString()
                           .trimmed();
    if (id.isEmpty())
        return std::nullopt;
    QTimeZone zone(id.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

// The request and its answer; the zones object may be gone when the answer comes.
QCoro::Task<> askPanel(QPointer<XtreamServerZones> owner, QString url, HttpOptions http,
                       std::shared_ptr<QPromise<std::optional<QTimeZone>>> promise,
                       std::function<void(bool reached, std::optional<QTimeZone>)> keep)
{
    std::optional<QTimeZone> zone;
    bool reached = false;
    // An exception that escaped from here would skip keep(), and the entry left in m_pending would
    // be handed to every later caller instead of a new request.
    try {
        QCoro::Task<Result<HttpResponse>> request = httpGet(HttpProfile::PlayerApi, QUrl(url), std::move(http));
        const Result<HttpResponse> reply = co_await std::move(request);
        if (!reply) {
            qCWarning(lcCatalogue).noquote() << "⚠️ Fuseau du serveur inconnu:" << reply.errorMessage();
        } else if (reply->status != 200) {
            qCWarning(lcCatalogue).noquote() << "⚠️ Fuseau du serveur inconnu: HTTP" << reply->status;
        } else if (const std::optional<QJsonObject> info = accountInfoObject(reply->body); !info) {
            // A maintenance page or a cut body: the panel may answer properly next time.
            qCWarning(lcCatalogue).noquote() << "⚠️ Fuseau du serveur inconnu: réponse illisible";
        } else {
            reached = true;
            zone = zoneOfAccountInfo(*info);
        }
    } catch (const std::exception &e) {
        qCWarning(lcCatalogue).noquote() << "⚠️ Fuseau du serveur inconnu:" << e.what();
    }
    // keep() captures the owner's raw pointer, so it may run only while the owner is alive.
    if (owner)
        keep(reached, zone);
    // Finished after keep(), so that a resumed waiter finds the tables updated, and also when the
    // owner is gone, so that waiters still get their answer.
    promise->addResult(zone);
    promise->finish();
}

} // namespace

HttpOptions XtreamServerZones::defaultHttpOptions()
{
    HttpOptions options = httpProfileOptions(HttpProfile::PlayerApi);
    options.totalTimeout = std::chrono::seconds(10);
    return options;
}

XtreamServerZones::XtreamServerZones(HttpOptions http, QObject *parent)
    : StateHolderBase(parent), m_http(std::move(http))
{
}

QFuture<XtreamServerZones::Answer> XtreamServerZones::lookUp(const XtreamAccount &account)
{
    const QString key = accountKey(account);
    if (const auto known = m_known.constFind(key); known != m_known.cend())
        return QtFuture::makeReadyFuture(*known);
    if (const auto pending = m_pending.constFind(key); pending != m_pending.cend())
        return *pending;

    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> answer = promise->future();
    // Inserted before askPanel() is called: the coroutine starts running at once, and if it ended
    // without suspending, its removal would come first and leave a finished entry here for good.
    m_pending.insert(key, answer);
    askPanel(QPointer(this), xtreamAccountInfoUrl(account), m_http, promise, [this, key](bool reached, Answer zone) {
        m_pending.remove(key);
        if (!reached)
            return; // asked again next time
        m_known.insert(key, zone);
        if (zone)
            qCInfo(lcCatalogue).noquote() << "🕒 Fuseau du serveur:" << QString::fromUtf8(zone->id());
        Q_EMIT changed();
    });
    return answer;
}

QCoro::Task<std::optional<QTimeZone>> XtreamServerZones::zoneOf(XtreamAccount account)
{
    QFuture<Answer> answer = lookUp(account);
    // Nothing after this point touches the object, so it may be destroyed while the caller waits.
    Answer zone = co_await answer;
    co_return zone;
}

std::optional<std::optional<QTimeZone>> XtreamServerZones::knownZoneOf(const XtreamAccount &account) const
{
    // The outer optional tells whether an answer is stored; the inner one is empty when the server
    // answered without a usable zone.
    const auto known = m_known.constFind(accountKey(account));
    if (known == m_known.cend())
        return std::nullopt;
    return *known;
}

void XtreamServerZones::prefetch(const XtreamAccount &account)
{
    (void)lookUp(account);
}

std::optional<QTimeZone> zoneOfAccountInfo(const QByteArray &json)
{
    const std::optional<QJsonObject> info = accountInfoObject(json);
    return info ? zoneOfAccountInfo(*info) : std::nullopt;
}

Result<std::unique_ptr<XtreamServerZones>> createXtreamServerZones(StateContainer &)
{
    return std::make_unique<XtreamServerZones>();
}

} // namespace kelm
