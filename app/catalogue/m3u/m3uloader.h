#pragma once

#include "core/records/contentitem.h"
#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>

namespace kelm {

// Getting a playlist's items from text, an address or a file. Every function gives the
// items or an error, never throws, and never touches the content list or a box: the
// content list holder decides what to publish and store.

struct M3uLoadOptions {
    // A download ends when no byte arrives for this long.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    // A larger playlist is refused instead of exhausting memory (a parsed entry takes
    // about three times its bytes); the biggest provider lists are a few tens of MB.
    qint64 maxBytes = qint64(256) * 1024 * 1024;
};
using M3uFetchOptions = M3uLoadOptions;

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
