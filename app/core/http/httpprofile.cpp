#include "core/http/httpprofile.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>

#include <algorithm>
#include <array>

namespace kelm {

namespace {

using namespace std::chrono_literals;

constexpr int ProfileCount = int(HttpProfile::Updates) + 1;

// Whether a profile's client keeps the cookies servers set. Playlists, the player API and
// guides were always fetched on a fresh client, so none of their requests may start
// carrying cookies from an earlier one.
bool keepsCookies(HttpProfile profile)
{
    switch (profile) {
    case HttpProfile::Catalogue:
    case HttpProfile::Images:
    case HttpProfile::Metadata:
        return true;
    default:
        return false;
    }
}

class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// A client that gives every request the profile's headers and idle time-out, unless the
// request already sets them (httpGet sets both from the options it was given).
class ProfileClient : public QNetworkAccessManager {
public:
    ProfileClient(HttpProfile profile, QObject *parent, QList<QSslCertificate> extraAuthorities = {})
        : QNetworkAccessManager(parent), m_options(httpProfileOptions(profile)),
          m_authorities(extraAuthorities.isEmpty()
                            ? QList<QSslCertificate>()
                            : QSslConfiguration::systemCaCertificates() + extraAuthorities)
    {
        if (!keepsCookies(profile))
            setCookieJar(new NoCookieJar(this));
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *data) override
    {
        QNetworkRequest request(original);
        for (const auto &[name, value] : m_options.headers)
            if (!request.hasRawHeader(name))
                request.setRawHeader(name, value);
        if (request.transferTimeout() == 0 && m_options.idleTimeout.count() > 0)
            request.setTransferTimeout(int(m_options.idleTimeout.count()));
        if (!m_authorities.isEmpty()) {
            // Set whole: a configuration given its own list stops loading the system's.
            QSslConfiguration tls = request.sslConfiguration();
            tls.setCaCertificates(m_authorities);
            request.setSslConfiguration(tls);
        }
        return QNetworkAccessManager::createRequest(op, request, data);
    }

private:
    HttpOptions m_options;
    QList<QSslCertificate> m_authorities; // empty: the platform's own trust
};

// Owns the shared clients. A child of the application object, so the clients go before the
// network stack does; a reply still running then ends as an interrupted request.
class SharedHttpClients : public QObject {
public:
    explicit SharedHttpClients(QObject *parent) : QObject(parent) {}

    static SharedHttpClients &instance()
    {
        static QPointer<SharedHttpClients> clients;
        if (!clients)
            clients = new SharedHttpClients(QCoreApplication::instance());
        return *clients;
    }

    QNetworkAccessManager *client(HttpProfile profile)
    {
        QPointer<QNetworkAccessManager> &slot = m_clients[size_t(profile)];
        if (!slot)
            slot = createHttpClient(profile, this);
        return slot;
    }

private:
    std::array<QPointer<QNetworkAccessManager>, ProfileCount> m_clients;
};

} // namespace

HttpOptions httpProfileOptions(HttpProfile profile)
{
    HttpOptions options;
    switch (profile) {
    case HttpProfile::Catalogue:
        options.headers = {{"User-Agent", StreamUserAgent}, {"Accept", "*/*"}};
        options.connectTimeout = 30s;
        options.idleTimeout = 120s;
        // A panel that sends a byte now and then never trips the idle limit: the whole list
        // comes within this or not at all (the largest real lists take well under a minute).
        options.totalTimeout = 180s;
        // One list's body. A provider-sized account (60 000 channels, 20 000 films, 20 000
        // series) sends 42 MB in all; a list of 100 000 films, the longest real panels send, is
        // about 75 MB. A larger reply is refused rather than exhausting memory (a load holds one
        // body at a time, each parsed and freed before the next).
        options.maxBodyBytes = qint64(96) << 20;
        break;
    case HttpProfile::PlayerApi:
        // Some panels serve only what looks like their Android app, and some send broken
        // compressed bodies: a plain body on a connection of its own.
        options.headers = {{"User-Agent", "okhttp/4.9.1"}, {"Accept-Encoding", "identity"},
                           {"Connection", "close"}};
        options.connectTimeout = 45s;
        // It also bounds a server that accepts the request and then never answers.
        options.idleTimeout = 45s;
        options.totalTimeout = 60s;
        // A long series' information is a few hundred kilobytes, a channel's archive table a
        // few megabytes.
        options.maxBodyBytes = qint64(32) << 20;
        break;
    case HttpProfile::SeriesPage:
        // One try; the whole request, body included, within 45 s, so a page never spins on.
        options.headers = {{"User-Agent", StreamUserAgent}};
        options.connectTimeout = 45s;
        options.idleTimeout = 45s;
        options.totalTimeout = 45s;
        // A long series is a few hundred kilobytes.
        options.maxBodyBytes = qint64(64) << 20;
        break;
    case HttpProfile::Playlist:
        // The platform's default headers. A parsed entry takes about three times its bytes;
        // the biggest provider lists are a few tens of MB.
        options.idleTimeout = 60s;
        options.totalTimeout = 180s;
        options.maxBodyBytes = qint64(256) * 1024 * 1024;
        break;
    case HttpProfile::Guide:
        options.headers = {{"User-Agent", StreamUserAgent}};
        options.idleTimeout = 60s;
        // Full guides are the largest downloads (100 MB and more, compressed).
        options.totalTimeout = 600s;
        break;
    case HttpProfile::Streams:
        // The media engine and ffmpeg apply their own time-outs.
        options.headers = {{"User-Agent", StreamUserAgent}};
        options.idleTimeout = 0ms;
        break;
    case HttpProfile::Images:
        options.idleTimeout = 10s;
        options.totalTimeout = 30s;
        options.maxBodyBytes = qint64(32) << 20;
        break;
    case HttpProfile::Metadata:
        options.idleTimeout = 10s;
        options.totalTimeout = 10s;
        options.maxBodyBytes = qint64(8) << 20; // a search reply is a few kilobytes
        break;
    case HttpProfile::Updates:
        options.idleTimeout = 60s;
        // The installer: ours is about 60 MB; anything far larger is not it.
        options.maxBodyBytes = qint64(512) << 20;
        options.totalTimeout = 900s;
        break;
    }
    return options;
}

QByteArray httpProfileUserAgent(HttpProfile profile)
{
    for (const auto &[name, value] : httpProfileOptions(profile).headers)
        if (name.compare("User-Agent", Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QNetworkAccessManager *sharedHttpClient(HttpProfile profile)
{
    Q_ASSERT_X(QCoreApplication::instance()
                   && QThread::currentThread() == QCoreApplication::instance()->thread(),
               "sharedHttpClient", "HTTP requests are made on the UI thread");
    return SharedHttpClients::instance().client(profile);
}

QNetworkAccessManager *createHttpClient(HttpProfile profile, QObject *parent)
{
    // Qt validates server certificates against the system store by default; nothing is relaxed.
    return new ProfileClient(profile, parent);
}

QNetworkAccessManager *createHttpClient(HttpProfile profile, QObject *parent,
                                        const QList<QSslCertificate> &extraAuthorities)
{
    return new ProfileClient(profile, parent, extraAuthorities);
}

QCoro::Task<Result<HttpResponse>> httpGet(HttpProfile profile, QUrl url)
{
    return httpGet(sharedHttpClient(profile), std::move(url), httpProfileOptions(profile));
}

QCoro::Task<Result<HttpResponse>> httpGet(HttpProfile profile, QUrl url, HttpOptions options)
{
    // The profile's headers hold where the caller set none of its own (a plain body for the
    // player API, say), before httpGet adds what it needs.
    // A named pair, not a structured binding: clang 14 cannot capture bindings in a lambda.
    for (const auto &profileHeader : httpProfileOptions(profile).headers) {
        const bool set = std::any_of(options.headers.begin(), options.headers.end(), [&](const auto &header) {
            return header.first.compare(profileHeader.first, Qt::CaseInsensitive) == 0;
        });
        if (!set)
            options.headers.push_back(profileHeader);
    }
    return httpGet(sharedHttpClient(profile), std::move(url), std::move(options));
}

} // namespace kelm
