#include "playback/session/playbacksession.h"

#include "catalogue/views/unlockedcatalogue.h"
#include "core/resume/resumenotifier.h"
#include "core/state/statecontainer.h"
#include "playback/appstate.h"
#include "playback/engine/streamrequest.h"
#include "playback/logging.h"
#include "playback/player/playerrules.h"
#include "playback/surface/mediatime.h"
#include "playback/surface/streamview.h"

#include <QTimer>

#include <cmath>

namespace kelm {

namespace {

ResumeNotifier *resumeHolder()
{
    if (StateContainer *c = openAppState())
        if (Result<ResumeNotifier *> resume = c->read(resumeProvider))
            return *resume;
    return nullptr;
}

} // namespace

PlaybackSession::PlaybackSession(QObject *parent) : QObject(parent) {}

PlaybackSession::~PlaybackSession()
{
    close();
}

void PlaybackSession::setSwitchesToBackup(bool on)
{
    if (on == m_switchesToBackup)
        return;
    m_switchesToBackup = on;
    Q_EMIT optionsChanged();
}

void PlaybackSession::setKeepsResume(bool on)
{
    if (on == m_keepsResume)
        return;
    m_keepsResume = on;
    Q_EMIT optionsChanged();
}

// ---- opening and the surface -----------------------------------------------------------------

void PlaybackSession::openPlaylist(const QVariant &items, int startIndex)
{
    open(items.value<ContentList>(), startIndex);
}

void PlaybackSession::open(ContentList items, int startIndex)
{
    if (m_closed)
        return;
    std::erase(items, nullptr);
    if (items.empty()) {
        qCWarning(lcPlayback) << "⚠️ Lecteur: liste vide";
        return;
    }
    if (m_opened)
        beginItem();
    m_items = std::move(items);
    m_opened = true;
    const int start = std::clamp(startIndex, 0, count() - 1);
    const ContentItemPtr first = m_items[std::size_t(start)];
    setItem(start, first, playUrlFor(*first, PlayUrlMoment::Opening, m_clock->nowMs()));
    Q_EMIT listChanged();
}

void PlaybackSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    stopRecording();
}

void PlaybackSession::setSurface(StreamView *surface)
{
    if (surface == m_surface)
        return;
    if (m_surface)
        m_surface->disconnect(this);
    m_surface = surface;
    if (surface) {
        connect(surface, &StreamView::buffering, this, &PlaybackSession::setBuffering);
        connect(surface, &StreamView::error, this, [this](const QString &) {
            if (m_switchesToBackup)
                switchToBackupSource(currentUiText(QStringLiteral("error_stream")));
        });
        connect(surface, &StreamView::timeout, this, [this] {
            if (m_switchesToBackup)
                switchToBackupSource(currentUiText(QStringLiteral("too_slow")));
        });
        connect(surface, &StreamView::position, this, &PlaybackSession::onSurfacePosition);
        connect(surface, &StreamView::duration, this, &PlaybackSession::onSurfaceDuration);
        connect(surface, &StreamView::tracks, this, [this](const EngineTracks &tracks) {
            m_tracks = tracks;
            Q_EMIT tracksChanged();
        });
        connect(surface, &StreamView::hardwareDecodingToggled, this, [this](const QString &label) {
            m_decoderLabel = label;
            Q_EMIT decoderLabelChanged();
            Q_EMIT notice(currentUiText(QStringLiteral("decoder_mode")) + QStringLiteral(": ") + label, 3);
        });
        surface->setVolume(m_volume);
        if (m_opened)
            applyUrlToSurface();
    }
    Q_EMIT surfaceChanged();
}

void PlaybackSession::setItem(int index, ContentItemPtr item, QString url)
{
    m_index = index;
    m_item = std::move(item);
    const StreamHeaders headers = streamHeadersOf(m_item->extra);
    const bool headersChange = headers.userAgent != m_userAgent || headers.referrer != m_referrer;
    m_userAgent = headers.userAgent;
    m_referrer = headers.referrer;
    const bool urlChanges = url != m_url;
    m_url = std::move(url);
    // Headers first: the surface opens the new address as soon as it sees it.
    if (headersChange)
        Q_EMIT headersChanged();
    applyUrlToSurface();
    if (urlChanges)
        Q_EMIT urlChanged();
    Q_EMIT itemChanged();
}

void PlaybackSession::applyUrlToSurface()
{
    if (!m_surface)
        return;
    m_surface->setHttpUserAgent(m_userAgent);
    m_surface->setHttpReferrer(m_referrer);
    m_surface->setUrl(m_url);
}

QString PlaybackSession::itemName() const
{
    return m_item ? m_item->name : QString();
}

bool PlaybackSession::isLiveItem() const
{
    return !m_item || isLivePlayerItem(*m_item);
}

// ---- moving through the list -------------------------------------------------------------------

void PlaybackSession::beginItem()
{
    resetPlaybackState();
    // What was recorded belongs to the item that is leaving.
    stopRecording();
}

void PlaybackSession::resetPlaybackState()
{
    ++m_playGeneration;
    m_position = 0;
    m_duration = 0;
    m_triedUrls.clear();
    m_tracks = EngineTracks{};
    m_resumeChecked = false;
    m_endHandled = false;
    m_lastWholeSecond = -1;
    setBuffering(true);
    Q_EMIT positionChanged();
    Q_EMIT durationChanged();
    Q_EMIT tracksChanged();
    Q_EMIT playbackReset();
}

void PlaybackSession::playItemAt(int n)
{
    if (n < 0 || n >= count() || m_closed)
        return;
    const ContentItemPtr next = m_items[std::size_t(n)];
    beginItem();
    setItem(n, next, playUrlFor(*next, PlayUrlMoment::Switch, m_clock->nowMs()));
}

bool PlaybackSession::playNextItem()
{
    if (!hasNext() || m_closed)
        return false;
    playItemAt(m_index + 1);
    return true;
}

bool PlaybackSession::playPreviousItem()
{
    if (!hasPrevious() || m_closed)
        return false;
    playItemAt(m_index - 1);
    return true;
}

void PlaybackSession::playPickedItem(const ContentItemPtr &picked)
{
    if (!picked || m_closed || !m_opened)
        return;
    if (!picked->extra.isTrue(u"is_replay")) {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [&](const ContentItemPtr &item) { return item->id == picked->id; });
        if (found != m_items.end()) {
            playItemAt(int(found - m_items.begin()));
            return;
        }
    }
    beginItem();
    setItem(m_index, picked, picked->url);
}

// ---- what the surface reports ------------------------------------------------------------------

void PlaybackSession::setBuffering(bool buffering)
{
    if (buffering == m_buffering)
        return;
    m_buffering = buffering;
    Q_EMIT bufferingChanged();
}

void PlaybackSession::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 100.0);
    if (volume == m_volume)
        return;
    m_volume = volume;
    if (m_surface)
        m_surface->setVolume(volume);
    Q_EMIT volumeChanged();
}

void PlaybackSession::onSurfaceDuration(double seconds)
{
    m_duration = std::max(0.0, seconds);
    Q_EMIT durationChanged();
    if (m_duration >= 1)
        offerResume();
}

void PlaybackSession::offerResume()
{
    if (m_resumeChecked || !m_item)
        return;
    ResumeNotifier *resume = m_keepsResume && !isLiveItem() ? resumeHolder() : nullptr;
    const double saved = resume ? resume->savedSeconds(m_item->id) : 0;
    if (saved > 10) {
        const double target = std::trunc(saved);
        const quint64 generation = m_playGeneration;
        QTimer::singleShot(resumeDelayMs, this, [this, target, generation] {
            // Meant for the item that asked: a switch within the delay drops it.
            if (m_closed || generation != m_playGeneration)
                return;
            if (m_surface)
                m_surface->seekStreamView(target);
            Q_EMIT notice(currentUiText(QStringLiteral("resume_watching")) + QStringLiteral(" : ") + formatMediaTime(target), 3);
            m_resumeChecked = true;
        });
        return;
    }
    m_resumeChecked = true;
}

void PlaybackSession::onSurfacePosition(double seconds)
{
    if (m_seekDragging)
        return;
    m_position = seconds;
    const int whole = int(std::floor(seconds));
    if (whole != m_lastWholeSecond) {
        m_lastWholeSecond = whole;
        Q_EMIT positionChanged();
    }
    onPositionTick();
}

void PlaybackSession::onPositionTick()
{
    if (!m_item || isLiveItem())
        return;
    const int s = int(m_position);
    const int d = int(m_duration);
    if (m_keepsResume && d > 0 && s > 0 && s % 30 == 0)
        if (ResumeNotifier *resume = resumeHolder())
            resume->saveResumePosition(m_item->id, s, d);
    if (d > 0 && s >= d - 1 && !m_endHandled)
        handleEndOfMedia();
}

void PlaybackSession::handleEndOfMedia()
{
    if (m_closed)
        return;
    // Once per item until it plays again: the last second brings many reports.
    m_endHandled = true;
    if (m_keepsResume)
        if (ResumeNotifier *resume = resumeHolder())
            resume->markItemFinished(m_item->id);
    Q_EMIT itemEnded();
}

// ---- seeking and the engine ----------------------------------------------------------------------

void PlaybackSession::seekTo(double seconds)
{
    m_endHandled = false;
    if (m_surface)
        m_surface->seekStreamView(seconds);
}

bool PlaybackSession::seekBy(double seconds)
{
    if (isLiveItem())
        return false;
    seekTo(relativeSeekTarget(m_position, seconds, m_duration));
    return true;
}

void PlaybackSession::beginSeekDrag()
{
    m_seekDragging = true;
    Q_EMIT positionChanged();
}

void PlaybackSession::moveSeekDrag(double seconds)
{
    m_position = std::trunc(seconds);
    Q_EMIT positionChanged();
}

void PlaybackSession::endSeekDrag(double seconds)
{
    m_seekDragging = false;
    m_position = std::trunc(seconds);
    seekTo(m_position);
    Q_EMIT positionChanged();
}

void PlaybackSession::togglePlayback()
{
    if (m_surface)
        m_surface->toggleStreamViewPlayback();
}

void PlaybackSession::pause()
{
    if (m_surface)
        m_surface->pauseStreamView();
}

void PlaybackSession::resume()
{
    if (m_surface)
        m_surface->resumeStreamView();
}

void PlaybackSession::restartFromBeginning()
{
    seekTo(0);
    togglePlayback();
}

void PlaybackSession::selectAudioTrack(const QString &trackId)
{
    if (m_surface)
        m_surface->selectAudioTrack(trackId);
}

void PlaybackSession::selectSubtitleTrack(const QString &trackId)
{
    if (m_surface)
        m_surface->selectSubtitleTrack(trackId);
}

void PlaybackSession::toggleHardwareDecoding()
{
    if (m_surface)
        m_surface->requestHardwareDecodingToggle();
}

void PlaybackSession::disposeSurface()
{
    if (m_surface)
        m_surface->disposeStreamView();
}

// ---- backup source -----------------------------------------------------------------------------

void PlaybackSession::switchToBackupSource(const QString &reason)
{
    if (m_backupBusy || m_closed || !m_item)
        return;
    m_backupBusy = true;
    m_triedUrls.insert(m_url);
    Q_EMIT notice(QStringLiteral("SOS... (") + reason + u')', 3);

    // What the parental lock keeps out is no one's backup.
    static const ContentList noCatalogue;
    std::shared_ptr<const CatalogueIndex> unlocked;
    if (StateContainer *c = StateContainer::current())
        if (Result<ComputedHolder<CatalogueIndex> *> holder = c->read(unlockedCatalogueProvider))
            unlocked = (*holder)->snapshot();
    const ContentList &catalogue = unlocked ? unlocked->items() : noCatalogue;
    const BackupSource found = findBackupSource(*m_item, m_items, catalogue, m_triedUrls);

    if (found.item) {
        Q_EMIT notice(currentUiText(QStringLiteral("backup_found")) + QStringLiteral(" : ") + found.item->name, 3);
        qCInfo(lcPlayback).noquote() << "🆘 Source de secours:" << found.item->name << streamUrlForLog(found.item->url);
        const quint64 generation = m_playGeneration;
        QTimer::singleShot(backupSwitchDelayMs, this, [this, found, generation] {
            if (m_closed)
                return;
            m_backupBusy = false;
            // The user moved to another item meanwhile: that choice stands.
            if (generation != m_playGeneration)
                return;
            if (found.index < 0)
                setItem(m_index, found.item, found.item->url);
            else
                setItem(found.index, m_items[std::size_t(found.index)], found.item->url);
            setBuffering(true);
        });
        return;
    }

    if (m_triedUrls.size() < 2) {
        Q_EMIT notice(currentUiText(QStringLiteral("no_backup")), 3);
    } else {
        Q_EMIT notice(currentUiText(QStringLiteral("no_backup")) + QStringLiteral(". ") + currentUiText(QStringLiteral("try_again"))
                          + QStringLiteral("..."),
                      3);
        m_triedUrls.clear();
        const QString again = m_item->url;
        setBuffering(true);
        if (again == m_url) {
            // The surface already holds this address: open it again for real.
            if (m_surface)
                m_surface->reopenStream();
        } else {
            setItem(m_index, m_item, again);
        }
    }
    QTimer::singleShot(backupRetryPauseMs, this, [this] {
        if (!m_closed)
            m_backupBusy = false;
    });
}

// ---- recording -----------------------------------------------------------------------------------

void PlaybackSession::markRecordingStarted(RecordingStop stop)
{
    // One recording per surface: an earlier one ends first.
    stopRecording();
    m_stopRecording = std::move(stop);
    m_recording = true;
    Q_EMIT recordingChanged();
}

void PlaybackSession::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    if (RecordingStop stop = std::exchange(m_stopRecording, {}))
        stop();
    Q_EMIT recordingChanged();
}

} // namespace kelm
