/*
 * Turns reply bytes into text without keeping any state. The charset named in the header decides
 * first, then the media type, then the caller's fallback.
 */
#include "core/http/replytext.h"

#include <QStringDecoder>

namespace kelm {

QByteArray declaredCharset(const QByteArray &contentType)
{
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray name = part.mid(8).trimmed();
            // Both quotes must be present before they are cut; the size test keeps a lone quote
            // from counting as both ends.
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

QString replyText(const QByteArray &body, const QByteArray &contentType, UndeclaredText fallback)
{
    const QByteArray charset = declaredCharset(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // Parameters and case are dropped, so "Application/JSON; v=1" still compares equal.
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType == "application/json" || fallback == UndeclaredText::Utf8)
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

} // namespace kelm
