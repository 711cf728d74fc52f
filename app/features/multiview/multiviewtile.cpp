/*
 * Plays one slot's item on its own session and keeps the stored slot, the session and the QML
 * properties in step. A change of item goes through playInstead, which starts or stops the
 * session; focus, device and stored volume meet in setFocused and applyHeardVolume, which decide
 * how loud the session plays. m_stored is updated before the signals that announce its change, so
 * a listener reads the new values.
 */
#include "features/multiview/multiviewtile.h"

#include "playback/surface/streamview.h"

namespace kelm {

MultiViewTile::MultiViewTile(int slotIndex, QObject *parent)
    : QObject(parent), m_slotIndex(slotIndex), m_session(new PlaybackSession(this))
{
    // A slot plays what was picked; it keeps no history and looks for no namesake, but a live
    // channel that drops is reopened until it plays again.
    m_session->setKeepsResume(false);
    m_session->setSwitchesToBackup(false);
    connect(m_session, &PlaybackSession::surfaceChanged, this, &MultiViewTile::surfaceChanged);
    // m_heardVolume starts at -1, so this first call sends 0 and a new tile is silent until it is
    // focused or has a device.
    applyHeardVolume();
}

void MultiViewTile::setSurface(StreamView *surface)
{
    m_session->setSurface(surface);
    // The device is set on the view, not on the session, so a newly attached surface has to be
    // told.
    applyAudioDevice();
}

bool MultiViewTile::seekable() const
{
    if (!m_stored.item)
        return false;
    const QString type = m_stored.item->extra.text(u"type");
    return type == u"movie" || type == u"series_episode" || m_stored.item->extra.isTrue(u"is_local");
}

// Unlike seekable(), a local file does not count here unless its type is a film or an episode.
bool MultiViewTile::pausesWhenHidden() const
{
    if (!m_stored.item)
        return false;
    const QString type = m_stored.item->extra.text(u"type");
    return type == u"movie" || type == u"series_episode";
}

void MultiViewTile::assign(ContentItemPtr item, std::optional<QString> profileId, std::optional<QString> groupContext)
{
    // The origin is stored before playInstead emits itemChanged, so listeners never see the new
    // item with the old profile or group.
    m_stored.profileId = std::move(profileId);
    m_stored.groupContext = std::move(groupContext);
    playInstead(std::move(item));
}

void MultiViewTile::playInstead(ContentItemPtr item)
{
    m_stored.item = std::move(item);
    setPoppedOut(false);
    if (m_stored.item)
        m_session->openAsIs(m_stored.item);
    else
        m_session->stop();
    Q_EMIT itemChanged();
}

void MultiViewTile::markPoppedOut()
{
    if (!m_stored.item)
        return;
    // The item stays in m_stored: hasItem() remains true, and the next playInstead clears the
    // marker.
    m_session->stop();
    setPoppedOut(true);
}

void MultiViewTile::setPoppedOut(bool poppedOut)
{
    if (poppedOut == m_poppedOut)
        return;
    m_poppedOut = poppedOut;
    Q_EMIT poppedOutChanged();
}

void MultiViewTile::clear()
{
    restore(StoredSlot{});
}

void MultiViewTile::restore(StoredSlot stored)
{
    // Both comparisons need the old slot, so they come before m_stored is overwritten.
    const bool deviceChanges = stored.audioDevice != m_stored.audioDevice;
    const bool volumeChanges = stored.volume != m_stored.volume;
    ContentItemPtr item = stored.item;
    m_stored = std::move(stored);
    m_stored.item.reset();
    playInstead(std::move(item));
    if (volumeChanges)
        Q_EMIT volumeChanged();
    if (deviceChanges) {
        applyAudioDevice();
        Q_EMIT audioDeviceChanged();
    }
    // The new slot may have gained or lost a device, which changes whether it is heard, so the
    // rule runs again with the same focus.
    setFocused(m_focused);
}

void MultiViewTile::setVolumeDirectly(double volume)
{
    volume = std::clamp(volume, 0.0, 100.0);
    if (volume != m_stored.volume) {
        m_stored.volume = volume;
        Q_EMIT volumeChanged();
    }
    m_session->setVolume(volume);
    // For an unheard tile the rule gives 0 again, equal to m_heardVolume, so nothing is sent and
    // the volume set just above stays. At volume 30 it plays at 30 until the rule's result
    // changes.
    applyHeardVolume();
}

void MultiViewTile::setAudioDevice(std::optional<QString> device)
{
    if (device == m_stored.audioDevice)
        return;
    m_stored.audioDevice = std::move(device);
    applyAudioDevice();
    Q_EMIT audioDeviceChanged();
    setFocused(m_focused);
}

void MultiViewTile::setFocused(bool focused)
{
    m_focused = focused;
    // A device of its own makes a slot heard without focus: at volume 60 it plays at 60, and at 0
    // once the device is removed.
    const bool heard = focused || m_stored.audioDevice.has_value();
    if (heard != m_heard) {
        m_heard = heard;
        Q_EMIT heardChanged();
    }
    applyHeardVolume();
}

void MultiViewTile::applyHeardVolume()
{
    const double volume = m_heard ? m_stored.volume : 0;
    if (volume == m_heardVolume)
        return;
    m_heardVolume = volume;
    m_session->setVolume(volume);
}

void MultiViewTile::applyAudioDevice()
{
    if (StreamView *view = m_session->surface())
        view->setAudioDevice(audioDeviceName());
}

} // namespace kelm
