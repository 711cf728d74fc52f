#pragma once

#include "features/multiview/multiviewlayout.h"
#include "playback/session/playbacksession.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StreamView;

// One of the four multi-view slots as its tile shows it: what it plays (its own
// PlaybackSession on the tile's StreamView), its volume and output device, and whether it is
// heard. The MultiViewController owns the four and decides what they hold.
class MultiViewTile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the multi-view controller")
    Q_PROPERTY(int slotIndex READ slotIndex CONSTANT)
    Q_PROPERTY(kelm::PlaybackSession *session READ sessionObject CONSTANT)
    Q_PROPERTY(kelm::StreamView *surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(QString itemName READ itemName NOTIFY itemChanged)
    // A film or an episode (or a local file): maximised, it gets seek controls.
    Q_PROPERTY(bool seekable READ seekable NOTIFY itemChanged)
    Q_PROPERTY(bool heard READ heard NOTIFY heardChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(QString audioDevice READ audioDeviceName NOTIFY audioDeviceChanged)
    Q_PROPERTY(bool hasAudioDevice READ hasAudioDevice NOTIFY audioDeviceChanged)
    // The slot's stream plays in a pop-out window: the tile shows the marker and plays nothing.
    Q_PROPERTY(bool poppedOut READ poppedOut NOTIFY poppedOutChanged)

public:
    MultiViewTile(int slotIndex, QObject *parent = nullptr);

    int slotIndex() const { return m_slotIndex; }
    PlaybackSession &session() const { return *m_session; }
    PlaybackSession *sessionObject() const { return m_session; }
    StreamView *surface() const { return m_session->surface(); }
    void setSurface(StreamView *surface);

    const StoredSlot &stored() const { return m_stored; }
    const ContentItemPtr &item() const { return m_stored.item; }
    bool hasItem() const { return bool(m_stored.item); }
    QString itemName() const { return m_stored.item ? m_stored.item->name : QString(); }
    bool seekable() const;
    // Maximising another slot pauses films and episodes, not live channels.
    bool pausesWhenHidden() const;
    bool heard() const { return m_heard; }
    double volume() const { return m_stored.volume; }
    QString audioDeviceName() const { return m_stored.audioDevice.value_or(QString()); }
    bool hasAudioDevice() const { return m_stored.audioDevice.has_value(); }
    bool poppedOut() const { return m_poppedOut; }

    // Plays `item` under its own URL; the volume and the output device stay.
    void assign(ContentItemPtr item, std::optional<QString> profileId, std::optional<QString> groupContext);
    // Another item of the same group: the origin stays.
    void playInstead(ContentItemPtr item);
    // Everything as in a new slot.
    void clear();
    // The stream went to a pop-out window: the slot's own player ends until it gets an item again.
    void markPoppedOut();
    // A slot read back from the settings.
    void restore(StoredSlot stored);
    // The slot's own volume, applied to its surface at once whether or not it is heard.
    void setVolumeDirectly(double volume);
    void setAudioDevice(std::optional<QString> device);
    // The heard rule, from the screen's focus: heard slots play at their volume, others at 0.
    void setFocused(bool focused);

Q_SIGNALS:
    void surfaceChanged();
    void itemChanged();
    void heardChanged();
    void volumeChanged();
    void audioDeviceChanged();
    void poppedOutChanged();

private:
    void applyHeardVolume();
    void applyAudioDevice();
    void setPoppedOut(bool poppedOut);

    int m_slotIndex;
    PlaybackSession *m_session;
    StoredSlot m_stored;
    bool m_focused = false;
    bool m_heard = false;
    bool m_poppedOut = false;
    // The volume the heard rule gave last: a change of it is applied, as a wheel turn is.
    double m_heardVolume = -1;
};

} // namespace kelm
