/*
 * Turns the engine's untyped track list into typed video, audio and subtitle lists, and those
 * lists into variants for QML. Parsing appends to lists that already hold the two pseudo-tracks,
 * so input that is no list still leaves "auto" and "no" in each.
 */
#include "playback/engine/enginetracks.h"

#include <QVariantMap>

namespace kelm {

QList<EngineTrack> EngineTracks::pseudoTracks()
{
    return {EngineTrack{QStringLiteral("auto"), {}, {}}, EngineTrack{QStringLiteral("no"), {}, {}}};
}

EngineTracks EngineTracks::fromTrackList(const QVariant &trackList)
{
    EngineTracks tracks;
    for (const QVariant &entry : trackList.toList()) {
        const QVariantMap map = entry.toMap();
        const QVariant id = map.value(QStringLiteral("id"));
        // A missing key gives an invalid QVariant: an entry without an id is dropped, while a
        // missing title or language just becomes empty text.
        if (!id.isValid())
            continue;
        EngineTrack track{id.toString(), map.value(QStringLiteral("title")).toString(),
                          map.value(QStringLiteral("lang")).toString()};
        const QString type = map.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("video"))
            tracks.video.append(track);
        else if (type == QLatin1String("audio"))
            tracks.audio.append(track);
        else if (type == QLatin1String("sub"))
            tracks.subtitle.append(track);
    }
    return tracks;
}

QVariantList EngineTracks::toVariantList(const QList<EngineTrack> &tracks)
{
    QVariantList list;
    list.reserve(tracks.size());
    for (const EngineTrack &t : tracks)
        list.append(QVariant::fromValue(t));
    return list;
}

} // namespace kelm
