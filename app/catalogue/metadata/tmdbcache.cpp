#include "catalogue/metadata/tmdbcache.h"

#include <QCryptographicHash>

namespace kelm {

namespace {

int utf8Length(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    return 3; // a lone surrogate is written as U+FFFD, 3 bytes too
}

// The longest prefix of `text` that fits `maxBytes` in UTF-8, never splitting a surrogate pair.
QString utf8Prefix(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
                          && text.at(i + 1).isLowSurrogate();
        const int need = pair ? 4 : utf8Length(text.at(i));
        if (bytes + need > maxBytes)
            break;
        bytes += need;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

} // namespace

QString tmdbCacheKey(const MediaSearchTerms &terms)
{
    const QString key = terms.title.toLower() + u'|' + terms.year.value_or(QString());
    const QByteArray utf8 = key.toUtf8();
    if (utf8.size() <= MaxTmdbCacheKeyBytes)
        return key;
    const QByteArray hash =
        QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex().left(16);
    const QString suffix = u'#' + QString::fromLatin1(hash);
    return utf8Prefix(key, MaxTmdbCacheKeyBytes - int(suffix.size())) + suffix;
}

} // namespace kelm
