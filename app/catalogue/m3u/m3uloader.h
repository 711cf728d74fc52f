#pragma once

#include "core/http/httpprofile.h"
#include "core/records/contentitem.h"
#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace kelm {

// Getting a playlist's items from text, an address or a file. Every function gives the
// items or an error, never throws, and never touches the content list or a box: the
// content list holder decides what to publish and store.

struct M3uLoadOptions {
    // Downloads: the Playlist profile (platform headers, idle time-out, size bound).
    HttpOptions http = httpProfileOptions(HttpProfile::Playlist);
    // A larger playlist file or download is refused instead of exhausting memory.
    qint64 maxBytes = http.maxBodyBytes;
};

// Parses on a worker thread; the UI thread only waits. A failure is logged as
// "Erreur parsing M3U: ..." and returned.
QCoro::Task<Result<ContentList>> parseM3uInBackground(QByteArray utf8, QString accountKey);

// Downloads and parses. A status outside 200-299, a web page, a body that is not UTF-8,
// or a body without a single entry is an error. Error texts never show the password.
QCoro::Task<Result<ContentList>> fetchM3u(QString address, QString accountKey,
                                          M3uLoadOptions options = {});

// Reads a local file as UTF-8 and parses it; a file without a single entry is an error.
QCoro::Task<Result<ContentList>> readM3uFile(QString path, QString accountKey,
                                             M3uLoadOptions options = {});

// The address as it may appear in logs and error texts.
QString shownPlaylistAddress(const QString &address);

} // namespace kelm
