#pragma once

#include <QByteArray>
#include <QString>

namespace kelm {

// The charset a Content-Type header declares ("text/html; charset=ISO-8859-1" gives
// "ISO-8859-1"); empty when it declares none.
QByteArray declaredCharset(const QByteArray &contentType);

// A reply body as text: in the charset the reply declares; without one (or with one unknown
// here), UTF-8 for "application/json" and `fallback` for anything else. Invalid sequences
// become U+FFFD, so a reader after it never sees broken bytes.
enum class UndeclaredText { Utf8, Latin1 };
QString replyText(const QByteArray &body, const QByteArray &contentType, UndeclaredText fallback);

} // namespace kelm
