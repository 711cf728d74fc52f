#pragma once

#include "catalogue/metadata/tmdbresult.h"
#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelm {

// Reads a multi-search reply: the first film or series with a poster, else the first film
// or series; people are never chosen. None when nothing fits; an error when the body is not
// the expected JSON. `contentType` is the reply's Content-Type header (for its charset);
// `callerText` names the result when the service gives neither title nor name.
Result<std::optional<TmdbResult>> parseTmdbSearchReply(const QByteArray &body,
                                                       const QByteArray &contentType,
                                                       const QString &callerText,
                                                       const QString &imageBase);

} // namespace kelm
