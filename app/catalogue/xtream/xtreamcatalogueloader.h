#pragma once

#include "catalogue/xtream/replybodytally.h"
#include "catalogue/xtream/xtreamaccount.h"
#include "core/http/httpprofile.h"
#include "core/records/contentitem.h"
#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace kelm {

// One GET of the catalogue (HttpProfile::Catalogue: "User-Agent: ZUZI Dederari Doz",
// "Accept: */*", its time-outs and reply bound). A status outside 200..299, a network error or
// a time-out is an error; error texts show the URL with its secrets masked. The body is read
// as it arrives and gathered on a worker, so that a list of tens of megabytes never holds up
// the UI thread.
QCoro::Task<Result<QByteArray>> xtreamGetText(QString url,
                                              HttpOptions http = httpProfileOptions(HttpProfile::Catalogue));

// The account's live channels, films and series, in that order. Categories are asked for
// first (three requests at once; a failed one only costs the group names), then the three
// stream lists (three requests at once). The lists' bodies are gathered one after another,
// each parsed on a background worker and freed before the next is gathered, so a load holds
// one reply body at a time besides the items (the others wait at the network's read buffer;
// `tally`, when given, counts what is held).
// `account.host` must be in normal form (makeXtreamAccount).
// Fails when no stream list could be used at all (server down, wrong credentials, HTML
// error pages): the caller then keeps the catalogue it already has.
QCoro::Task<Result<ContentList>> loadXtreamCatalogue(XtreamAccount account, QString profileId,
                                                     HttpOptions http = httpProfileOptions(HttpProfile::Catalogue),
                                                     ReplyBodyTally *tally = nullptr);

} // namespace kelm
