#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace kelm {

// Request headers a stream brings with it, from its M3U entry ("#EXTVLCOPT:http-user-agent=",
// "#EXTVLCOPT:http-referrer=", kept in the item's extra) or from its URL.
struct StreamHeaders {
    QString userAgent; // empty: the application's own
    QString referrer;  // empty: none
};

class ExtraMap;

// The headers an item's playlist entry asked for: its extra "http_user_agent" and
// "http_referrer".
StreamHeaders streamHeadersOf(const ExtraMap &extra);

// What the engine opens for one URL of a catalogue item. Built by prepareStreamRequest.
struct StreamRequest {
    // The address handed to the engine: a remote URL without its "|" header suffix, or a
    // local path (file URLs are turned into paths).
    QString target;
    bool local = false;
    QString userAgent;
    QString referrer;
    // Further headers of the "|" suffix (Origin, Cookie...), in their order.
    QList<QPair<QString, QString>> extraHeaders;
    // The URL as log lines may show it: no secrets, no header values.
    QString shownUrl;
};

// Whether a file exists, injectable for tests.
using FileExists = std::function<bool(const QString &path)>;

// Splits `url` at its first "|": what follows is "Name=value&Name=value" (values may be
// percent-encoded), where User-Agent and Referer (or Referrer) are recognised and the rest
// are passed on as headers. The URL's own headers win over `itemHeaders`. A "file:" URL or
// a plain path is local; `localItem` marks an item the catalogue found on disk.
StreamRequest prepareStreamRequest(const QString &url, const StreamHeaders &itemHeaders,
                                   bool localItem = false, const FileExists &exists = {});

// The URL with the cache-busting parameter "reload=<ms>": after "&" when the address already
// has a "?", else after "?"; placed before a "|" header suffix, which stays last.
QString withReloadParameter(const QString &url, qint64 msSinceEpoch);

// The local path of a "file:" URL. Such URLs come both percent-encoded (playlists) and
// raw (the local scan writes the path as it is, with "%", "#", spaces or accents): the raw
// reading is taken when that file exists, else the decoded one.
QString localPathOfFileUrl(const QString &url, const FileExists &exists);

// A stream URL as it may appear in a log line: user and password of Xtream paths, a
// "password" query item and the password of "user:password@" masked, and the "|" header
// suffix dropped.
QString streamUrlForLog(const QString &url);

// Engine messages may quote URLs: every URL in the text is masked as streamUrlForLog does.
QString redactEngineText(const QString &text);

} // namespace kelm
