#pragma once

#include "core/records/contentitem.h"
#include "core/result.h"

#include <QByteArrayView>
#include <QStringView>

namespace kelm {

// Turns M3U playlist text into content items, in file order. Text that is not valid
// UTF-8 is an error; anything else parses (unknown lines are skipped). Item ids are
// stable for a given account key (see StableItemIds).
//
// A stream's own request headers come in two forms, both kept for the player: a
// "|User-Agent=...&Referer=..." suffix stays part of the URL, and the values of
// "#EXTVLCOPT:http-user-agent=" and "#EXTVLCOPT:http-referrer=" lines before an entry go
// to that entry's extra as texts under "http_user_agent" and "http_referrer".
Result<ContentList> parseM3u(QByteArrayView utf8, QStringView accountKey);
Result<ContentList> parseM3u(QStringView text, QStringView accountKey);

// The parser as the content list holder keeps it; it holds no state.
class M3uParser {
public:
    Result<ContentList> parseM3u(QByteArrayView utf8, QStringView accountKey) const
    {
        return kelm::parseM3u(utf8, accountKey);
    }
};

} // namespace kelm
