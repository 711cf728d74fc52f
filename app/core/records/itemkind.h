#pragma once

#include "core/records/extramap.h"

#include <QString>
#include <QtGlobal>
#include <QStringView>

namespace kelm {

// What a ContentItem is, read from its extra "type" in one place. Absent or null means live;
// "vod" is an older spelling of "movie". Other values (and a type that is not text) stay Other,
// so a new kind never passes for a film or a channel by accident. Fits in 3 bits.
enum class ItemKind : quint8 {
    Live,     // "live" or absent: a channel of a server or a playlist
    Film,     // "movie", "vod"
    Series,   // "series": a container of episodes, never played itself
    Episode,  // "series_episode"
    Replay,   // "replay": a timeshift stream of a past programme
    Camera,   // "camera": a stream the multi-view was given by hand
    Channel,  // "channel": a multi-view slot restored without a stored type
    Other,
};

ItemKind itemKindOf(const ExtraMap &extra);
// The kind a stored "type" value names; null for an item without one.
ItemKind itemKindOfType(const BoxValue *type);
ItemKind itemKindFromText(QStringView type);
// A film whose "type" is spelt "vod". It is a film everywhere, except for the category grid,
// which chooses poster tiles by the current spelling only.
bool isOlderFilmSpelling(const ExtraMap &extra);
// The text stored in extra "type" for a kind ("movie" for Film); empty for Other.
QString itemKindText(ItemKind kind);

// Film-like items open their details before they play: films and series.
constexpr bool isFilmLike(ItemKind kind) { return kind == ItemKind::Film || kind == ItemKind::Series; }
// Streams that run on their own clock: no seeking, no resume position, a "reload=" parameter.
constexpr bool isLiveKind(ItemKind kind) { return kind == ItemKind::Live; }

} // namespace kelm
