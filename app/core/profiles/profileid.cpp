/*
 * Checks the text of a profile id character by character and builds a content box name only from
 * an id that passes, so a refused id yields an error and no name.
 */
#include "core/profiles/profileid.h"

#include "core/boxnames.h"

namespace kelm {

namespace {

bool isLowerHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

bool isValidProfileId(const QString &id)
{
    constexpr qsizetype uuidLength = 36;
    if (id.size() != uuidLength)
        return false;
    for (qsizetype i = 0; i < uuidLength; ++i) {
        // The dash places follow from the 8-4-4-4-12 grouping: 8, then 8+1+4 = 13, then 18 and 23.
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (dashPlace ? id[i] != u'-' : !isLowerHexDigit(id[i]))
            return false;
    }
    return true;
}

Result<QString> profileCacheBoxName(const QString &id)
{
    if (!isValidProfileId(id)) {
        // The id may come from a hand-edited box or a foreign backup: show it shortened.
        const QString shown = id.size() > 48 ? id.left(48) + QStringLiteral("…") : id;
        return makeError(QStringLiteral("Identifiant de profil invalide: \"%1\"").arg(shown));
    }
    return BoxNames::profileCachePrefix + id;
}

} // namespace kelm
