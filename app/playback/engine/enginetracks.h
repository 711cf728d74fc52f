#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// One track as the engine reports it; title and language are empty when it has none.
struct EngineTrack {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString language MEMBER language CONSTANT)
public:
    QString id;
    QString title;
    QString language;
    friend bool operator==(const EngineTrack &, const EngineTrack &) = default;
};

// The video, audio and subtitle tracks of the playing stream. Each list begins with the
// pseudo-tracks "auto" and "no", followed by the stream's own tracks in the engine's order.
struct EngineTracks {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList video READ videoList CONSTANT)
    Q_PROPERTY(QVariantList audio READ audioList CONSTANT)
    Q_PROPERTY(QVariantList subtitle READ subtitleList CONSTANT)
public:
    QList<EngineTrack> video = pseudoTracks();
    QList<EngineTrack> audio = pseudoTracks();
    QList<EngineTrack> subtitle = pseudoTracks();

    static QList<EngineTrack> pseudoTracks();
    // From the engine's "track-list" property (a list of maps with id, type, title, lang).
    static EngineTracks fromTrackList(const QVariant &trackList);

    QVariantList videoList() const { return toVariantList(video); }
    QVariantList audioList() const { return toVariantList(audio); }
    QVariantList subtitleList() const { return toVariantList(subtitle); }

    friend bool operator==(const EngineTracks &, const EngineTracks &) = default;

private:
    static QVariantList toVariantList(const QList<EngineTrack> &tracks);
};

} // namespace kelm
