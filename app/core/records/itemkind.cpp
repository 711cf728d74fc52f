/*
 * Translates between the "type" text stored in an item and ItemKind, in both directions. Lookups
 * that start from a stored value settle absent, null and non-text values first and only then
 * compare texts. The two directions are not exact inverses: "vod" reads as Film, but Film is
 * written as "movie".
 */
#include "core/records/itemkind.h"

namespace kelm {

// The comparison is exact and case-sensitive, so "Movie" or an empty text gives Other.
ItemKind itemKindFromText(QStringView type)
{
    if (type == u"live")
        return ItemKind::Live;
    if (type == u"movie" || type == u"vod")
        return ItemKind::Film;
    if (type == u"series")
        return ItemKind::Series;
    if (type == u"series_episode")
        return ItemKind::Episode;
    if (type == u"replay")
        return ItemKind::Replay;
    if (type == u"camera")
        return ItemKind::Camera;
    if (type == u"channel")
        return ItemKind::Channel;
    return ItemKind::Other;
}

ItemKind itemKindOf(const ExtraMap &extra)
{
    return itemKindOfType(extra.find(u"type"));
}

ItemKind itemKindOfType(const BoxValue *type)
{
    if (!type || type->isNull())
        return ItemKind::Live;
    if (const QString *text = type->as<QString>())
        return itemKindFromText(*text);
    return ItemKind::Other;
}

bool isOlderFilmSpelling(const ExtraMap &extra)
{
    // The raw text is needed here because ItemKind no longer tells "vod" from "movie".
    const BoxValue *type = extra.find(u"type");
    const QString *text = type ? type->as<QString>() : nullptr;
    return text && *text == u"vod";
}

QString itemKindText(ItemKind kind)
{
    // With no default label, compilers can warn when a new kind is missing here.
    switch (kind) {
    case ItemKind::Live: return QStringLiteral("live");
    case ItemKind::Film: return QStringLiteral("movie");
    case ItemKind::Series: return QStringLiteral("series");
    case ItemKind::Episode: return QStringLiteral("series_episode");
    case ItemKind::Replay: return QStringLiteral("replay");
    case ItemKind::Camera: return QStringLiteral("camera");
    case ItemKind::Channel: return QStringLiteral("channel");
    case ItemKind::Other: break;
    }
    return {};
}

} // namespace kelm
