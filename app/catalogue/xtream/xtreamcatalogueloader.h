#pragma once

#include "catalogue/xtream/xtreamaccount.h"
#include "core/records/contentitem.h"
#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>

class QNetworkAccessManager;

namespace kelm {

// Limits of the catalogue client. The defaults are the product's; tests shorten them.
struct XtreamLoadOptions {
    // A server that cannot be reached within this long ends the request.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    // No byte for this long (connecting included) ends a request.
    std::chrono::milliseconds receiveTimeout{std::chrono::seconds(120)};
    // A reply larger than this is refused rather than exhausting memory; the largest
    // real catalogues are a few tens of MB.
    qint64 maxReplyBytes = qint64(1) << 30;
};

// One GET of the catalogue client, with its headers ("User-Agent: ZUZI Dederari Doz",
// "Accept: */*"). A status outside 200..299, a network error or a time-out is an error;
// error texts show the URL with its secrets masked.
QCoro::Task<Result<QByteArray>> xtreamGetText(QNetworkAccessManager *client, QString url,
                                              XtreamLoadOptions options = {});

// The account's live channels, films and series, in that order. Categories are asked for
// first (three requests at once; a failed one only costs the group names), then the three
// stream lists (three at once), which are parsed on a background worker.
// `account.host` must be in normal form (makeXtreamAccount).
// Fails when no stream list could be used at all (server down, wrong credentials, HTML
// error pages): the caller then keeps the catalogue it already has.
QCoro::Task<Result<ContentList>> loadXtreamCatalogue(QNetworkAccessManager *client, XtreamAccount account,
                                                     QString profileId, XtreamLoadOptions options = {});

} // namespace kelm
