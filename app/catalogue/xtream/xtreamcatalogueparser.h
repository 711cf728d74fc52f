#pragma once

#include "catalogue/xtream/xtreamaccount.h"
#include "catalogue/xtream/xtreamcategorymap.h"
#include "core/records/contentitem.h"
#include "core/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kelm {

enum class XtreamKind { Live, Movie, Series };

// Everything the background worker needs, copied in: the raw stream replies (none when
// the request failed), the account and the three category maps.
struct XtreamCatalogueInput {
    std::optional<QByteArray> liveJson;
    std::optional<QByteArray> vodJson;
    std::optional<QByteArray> seriesJson;
    XtreamAccount account;
    QString profileId;
    XtreamCategoryMap liveCats;
    XtreamCategoryMap movieCats;
    XtreamCategoryMap seriesCats;
};

// Fills `map` from a get_*_categories reply. Returns how many categories were read; an
// unusable reply is an error and leaves what was already set.
Result<int> parseXtreamCategories(QByteArrayView json, XtreamCategoryMap &map);

// Appends the items of one get_live_streams / get_vod_streams / get_series reply to `out`
// and returns how many were appended. Entries that are not objects or have no server id
// are skipped. A reply that is not a JSON list is an error; items already appended stay.
Result<int> parseXtreamStreams(QByteArrayView json, XtreamKind kind, const XtreamCategoryMap &cats,
                               const XtreamAccount &account, const QString &profileId,
                               ContentList &out);
// The same for a reply handed over: parsed where it lies, without a copy, when it has room
// for the parser's padding (a body gathered with that room, or one this call owns alone), and
// freed as soon as it is parsed, before the items are built.
Result<int> parseXtreamStreams(QByteArray &&json, XtreamKind kind, const XtreamCategoryMap &cats,
                               const XtreamAccount &account, const QString &profileId,
                               ContentList &out);

// Live items in server order, then films, then series. It fails only when none of the
// three replies was a usable list, so that a dead or refusing server never replaces a
// stored catalogue with an empty one.
Result<ContentList> parseXtreamCatalogue(const XtreamCatalogueInput &input);
// The same, for replies handed over: a reply this call then owns alone is parsed where it
// lies instead of being copied first (42 MB for a provider-sized account).
Result<ContentList> parseXtreamCatalogue(XtreamCatalogueInput &&input);

} // namespace kelm
