#pragma once

#include "core/http/httpclient.h"

#include <QByteArray>
#include <QUrl>

#include <QCoroTask>

class QNetworkAccessManager;
class QObject;
class QSslCertificate;

namespace kelm {

// What the application talks HTTP for. Each purpose names its headers, time-outs and body
// bound once (httpProfileOptions) and has one client shared by all its requests
// (sharedHttpClient); a call site names its profile and never rebuilds one.
enum class HttpProfile {
    Catalogue, // Xtream category and stream lists
    PlayerApi, // Xtream series information and archive tables (retried, one connection each)
    SeriesPage, // the series page's own series information request (one try, the stream user agent)
    Playlist,  // M3U playlist downloads
    Guide,     // XMLTV guide downloads
    Streams,   // media the player, the recorder and the downloads open
    Images,    // logos, posters and backdrops
    Metadata,  // movie-metadata searches
    Updates,   // the update manifest and the installer
};

// The User-Agent of stream, catalogue and guide requests. Providers filter on it: it must
// stay exactly this text.
inline constexpr char StreamUserAgent[] = "ZUZI Dederari Doz";

// Everything a request of this profile carries: headers, time-outs, body bound. Callers may
// narrow what they get (tests shorten time-outs); they never start from an empty HttpOptions.
HttpOptions httpProfileOptions(HttpProfile profile);

// The one client of this profile's requests. Clients are made on first use and owned by the
// application object; they live on its thread (the UI thread), where every request is made.
QNetworkAccessManager *sharedHttpClient(HttpProfile profile);

// A new client configured for the profile, owned by `parent`: for owners that need clients of
// their own, such as the QML engine (one per loader thread). Requests made through it carry
// the profile's headers and idle time-out unless they set their own.
QNetworkAccessManager *createHttpClient(HttpProfile profile, QObject *parent = nullptr);

// The same client that also trusts the given certificate authorities, besides the system's:
// how tests reach their loopback HTTPS servers. Server certificates are still validated; the
// application itself never calls this.
QNetworkAccessManager *createHttpClient(HttpProfile profile, QObject *parent,
                                        const QList<QSslCertificate> &extraAuthorities);

// The User-Agent header a profile's requests carry; empty for a profile that sends the
// platform's own. The media engine sends that of Streams.
QByteArray httpProfileUserAgent(HttpProfile profile);

// One GET through the profile's shared client with the profile's options.
QCoro::Task<Result<HttpResponse>> httpGet(HttpProfile profile, QUrl url);
// The same with options the caller derived from httpProfileOptions(profile).
QCoro::Task<Result<HttpResponse>> httpGet(HttpProfile profile, QUrl url, HttpOptions options);

} // namespace kelm
