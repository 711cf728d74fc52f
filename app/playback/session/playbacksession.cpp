/*
 * Plays a list of items on one attached surface and reacts to what that surface reports. Opening
 * or switching first runs beginItem, which saves the old item's place and clears its state, then
 * setItem, which hands headers and URL to the surface. Position and duration reports drive resume
 * points, the live-or-file decision and the end of an item. Failures lead to a namesake search or
 * to repeated reopening of a live stream. Delayed actions compare m_playGeneration with the number
 * they captured, so a step meant for an earlier item does nothing.
 */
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

// Places up to here are not offered: the item starts from its beginning.
constexpr int MinimumResumeSeconds = 10;
// A duration this far ahead of the position when first reported is a file's.
constexpr double FixedDurationAheadSeconds = 30;

// Gives null when no app state is open or the provider cannot be read, so a caller has to check
// the result; playback then goes on without resume points.
ResumeNotifier *resumeHolder()
{
    if (StateContainer *c = openAppState())
        if (Result<ResumeNotifier *> resume = c->read(resumeProvider))
            return *resume;
    return nullptr;
}

} // namespace

PlaybackSession::PlaybackSession(QObject *parent) : QObject(parent)
{
    m_recoveryTimer.setSingleShot(true);
    // One timer serves two purposes, told apart by m_recoveryTrying: while a try is running it is
    // that try's deadline, otherwise it is the wait before the next try.
    connect(&m_recoveryTimer, &QTimer::timeout, this, [this] {
        if (m_recoveryTrying)
            scheduleRecoveryTry(); // the try got no picture in time
        else
            tryRecovery();
    });
}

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

void PlaybackSession::setRecoversStreams(bool on)
{
    if (on == m_recoversStreams)
        return;
    m_recoversStreams = on;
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
    // Null entries go before startIndex is applied, so the index counts the items that remain. An
    // empty result returns before beginItem, which leaves the current item playing.
    std::erase(items, nullptr);
    if (items.empty()) {
        qCWarning(lcPlayback) << "⚠️ Lecteur: liste vide";
        return;
    }
    if (m_opened)
        beginItem();
    m_items = std::move(items);
    m_opened = true;
    // An index out of range is moved to the nearest item: with three items, 7 starts the third and
    // -1 the first.
    const int start = std::clamp(startIndex, 0, count() - 1);
    const ContentItemPtr first = m_items[std::size_t(start)];
    setItem(start, first, playUrlFor(*first, PlayUrlMoment::Opening, m_clock->nowMs()));
    Q_EMIT listChanged();
}

void PlaybackSession::openAsIs(ContentItemPtr item)
{
    if (m_closed || !item)
        return;
    if (m_opened)
        beginItem();
    m_items = {item};
    m_opened = true;
    // Copied before the call below, which moves the item away: the order in which arguments are
    // evaluated is not fixed.
    QString url = item->url;
    setItem(0, std::move(item), std::move(url));
    Q_EMIT listChanged();
}

void PlaybackSession::close()
{
    if (m_closed)
        return;
    // Where the viewer stopped, to the second: the 30-second marks alone lose up to half a minute.
    saveResumePoint();
    // Set only after the save, because saveResumePoint does nothing on a closed session. Delayed
    // steps still waiting check this flag and drop themselves.
    m_closed = true;
    m_recoveryTimer.stop();
    stopRecording();
}

void PlaybackSession::stop()
{
    if (m_closed || !m_opened)
        return;
    // The item and the list stay in place; only the state of the current play is saved and reset.
    beginItem();
}

void PlaybackSession::setSurface(StreamView *surface)
{
    if (surface == m_surface)
        return;
    // Late reports from the old surface must not be taken for those of the new one.
    if (m_surface)
        m_surface->disconnect(this);
    m_surface = surface;
    if (surface) {
        connect(surface, &StreamView::buffering, this, &PlaybackSession::setBuffering);
        connect(surface, &StreamView::error, this,
                [this](const QString &) { onStreamFailure(currentUiText(QStringLiteral("error_stream"))); });
        connect(surface, &StreamView::timeout, this,
                [this] { onStreamFailure(currentUiText(QStringLiteral("too_slow"))); });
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
        // The surface may come before or after the playlist. If an item is already open, its
        // address is handed over now; otherwise setItem does it later.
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
    Q_EMIT liveItemChanged();
}

void PlaybackSession::applyUrlToSurface()
{
    if (!m_surface)
        return;
    // The headers must be in place before setUrl, since setting the address opens the stream with
    // whatever headers the surface holds then.
    m_surface->setHttpUserAgent(m_userAgent);
    m_surface->setHttpReferrer(m_referrer);
    m_surface->setUrl(m_url);
}

QString PlaybackSession::itemName() const
{
    return m_item ? m_item->name : QString();
}

// No item counts as live, which keeps seekBy and the resume code from acting. A fixed duration
// overrides the item's kind, so a film listed without a type can be sought and resumed once its
// length is known.
bool PlaybackSession::isLiveItem() const
{
    return !m_item || (isLivePlayerItem(*m_item) && !m_fixedDuration);
}

// ---- moving through the list -------------------------------------------------------------------

void PlaybackSession::beginItem()
{
    // This has to run before the reset below, which sets position and duration to 0 and clears
    // m_resumeChecked; after that there would be nothing to save.
    saveResumePoint();
    // A switch the user asks for wins over a namesake still to come, and a new item may look
    // for its own at once.
    m_backupBusy = false;
    m_backupSwitchPending = false;
    endRecovery();
    resetPlaybackState();
    // What was recorded belongs to the item that is leaving.
    stopRecording();
}

void PlaybackSession::resetPlaybackState()
{
    // Invalidates the delayed resume seek, backup switch and end of the retry pause that still
    // carry the previous number.
    ++m_playGeneration;
    m_position = 0;
    m_duration = 0;
    const bool wasFixed = std::exchange(m_fixedDuration, false);
    m_streamDuration = 0;
    m_triedUrls.clear();
    m_tracks = EngineTracks{};
    m_resumeChecked = false;
    m_endHandled = false;
    // No real second is -1, so the first report is announced even when it is second 0.
    m_lastWholeSecond = -1;
    setBuffering(true);
    Q_EMIT positionChanged();
    Q_EMIT durationChanged();
    Q_EMIT tracksChanged();
    Q_EMIT playbackReset();
    if (wasFixed)
        Q_EMIT liveItemChanged();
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
    // A replay is not looked up by id, so it plays its own URL even if a list item has the same
    // id. It then takes the current index, as does a picked item that is not in the list, and next
    // and previous go on from there.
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
    const bool wasFixed = m_fixedDuration;
    // A live stream may report as its duration what has arrived so far: a few seconds ahead of
    // the position, growing with it. A file's duration lies far ahead and stays put.
    if (m_streamDuration <= 0 && m_duration - m_position > FixedDurationAheadSeconds) {
        m_streamDuration = m_duration;
        m_fixedDuration = true;
    } else if (m_streamDuration > 0 && std::abs(m_duration - m_streamDuration) > 1) {
        m_fixedDuration = false;
    }
    Q_EMIT durationChanged();
    if (wasFixed != m_fixedDuration)
        Q_EMIT liveItemChanged();
    // The resume offer waits for a usable duration, since whether the item counts as live can
    // depend on it.
    if (m_duration >= 1)
        offerResume();
}

void PlaybackSession::offerResume()
{
    if (m_resumeChecked || !m_item)
        return;
    // Without resume keeping, or for a live item, the saved place is taken as 0, and the offer
    // ends at once as handled.
    ResumeNotifier *resume = m_keepsResume && !isLiveItem() ? resumeHolder() : nullptr;
    const double saved = resume ? resume->savedSeconds(m_item->id) : 0;
    // A saved 95.7 seeks to 95, while a saved 10 is not offered because the place must lie beyond
    // the minimum. m_resumeChecked is set only when the delayed seek has been sent, which keeps
    // saveResumePoint from writing an early position meanwhile.
    if (saved > MinimumResumeSeconds) {
        const double target = std::trunc(saved);
        const quint64 generation = m_playGeneration;
        QTimer::singleShot(resumeDelayMs, this, [this, target, generation] {
            // Meant for the item that asked: a switch within the delay drops it.
            if (m_closed || generation != m_playGeneration)
                return;
            if (m_surface)
                m_surface->seekStreamView(target);
            // Until the seek lands, leaving keeps the resumed position, not the first seconds.
            m_position = target;
            Q_EMIT notice(currentUiText(QStringLiteral("resume_watching")) + QStringLiteral(" : ") + formatMediaTime(target), 3);
            m_resumeChecked = true;
        });
        return;
    }
    // Nothing to resume: from now on leaving the item may save its place.
    m_resumeChecked = true;
}

void PlaybackSession::onSurfacePosition(double seconds)
{
    // Judged before the drag check, so that a stream can be seen to return while the user holds
    // the slider. The first report after a reopen only sets the base: from 12.0, a report of 12.4
    // is not enough and 12.6 ends the recovery.
    if (m_recovering) {
        // Positions that advance: the stream is back (a failed one reports none).
        if (m_recoveryBase < 0) {
            m_recoveryBase = seconds;
        } else if (seconds > m_recoveryBase + 0.5) {
            qCInfo(lcPlayback).noquote() << "✅ Flux revenu:" << streamUrlForLog(m_url);
            endRecovery();
        }
    }
    // During a drag m_position belongs to the slider. Returning here also holds back the regular
    // resume marks and the end check.
    if (m_seekDragging)
        return;
    m_position = seconds;
    const int whole = int(std::floor(seconds));
    // The surface may report many times a second, but listeners hear of it once per whole second:
    // 4.2 and 4.6 give one signal, 5.1 the next.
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
    // Marks fall on whole multiples of 30 seconds, such as 30, 60 and 90, and need a known
    // duration. Several reports within such a second save the same place again.
    if (m_keepsResume && d > 0 && s > 0 && s % 30 == 0)
        if (ResumeNotifier *resume = resumeHolder())
            resume->saveResumePosition(m_item->id, s, d);
    // The end counts as reached in the last whole second: with a duration of 100, from second 99
    // on.
    if (d > 0 && s >= d - 1 && !m_endHandled)
        handleEndOfMedia();
}

// An item whose end was handled is not saved again, so the finished mark set by handleEndOfMedia
// is not replaced by a place near the end. With a known duration, second 10 is not kept and second
// 11 is, in step with the limit for offering.
void PlaybackSession::saveResumePoint()
{
    // Not before the resume offer was handled, and not the first seconds (no offer is made for
    // them): reports from before the resume seek landed would replace the saved place.
    if (!m_keepsResume || !m_item || m_closed || isLiveItem() || !m_resumeChecked || m_endHandled)
        return;
    const int s = int(m_position);
    const int d = int(m_duration);
    if (d > 0 && s > MinimumResumeSeconds)
        if (ResumeNotifier *resume = resumeHolder())
            resume->saveResumePosition(m_item->id, s, d);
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
    // Sent last: if a listener moves on to another item from here, m_endHandled is already set and
    // beginItem saves no place for the finished one.
    Q_EMIT itemEnded();
}

// ---- seeking and the engine ----------------------------------------------------------------------

void PlaybackSession::seekTo(double seconds)
{
    // After a seek the item can reach its end again, so the end handling is armed anew.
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
    // From here to endSeekDrag, surface reports leave m_position alone. moveSeekDrag changes only
    // the shown position, and the one real seek is sent on release, in whole seconds: 83.9 seeks
    // to 83.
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

void PlaybackSession::onStreamFailure(const QString &reason)
{
    if (m_closed || !m_item)
        return;
    // A running recovery takes over failures completely: one during a try schedules the next try,
    // and one during the wait between tries is ignored. No namesake search starts from here in
    // that time.
    if (m_recovering) {
        // One failure per try: the engine reports several for one refused request.
        if (m_recoveryTrying)
            scheduleRecoveryTry();
        return;
    }
    // A namesake is preferred to reopening the same stream. Recovery starts directly only when
    // that search is turned off or busy, and not while a found namesake waits for its delayed
    // switch.
    if (m_switchesToBackup && !m_backupBusy)
        searchBackupSource(reason, true);
    else if (m_recoversStreams && isLiveItem() && !m_backupSwitchPending)
        beginRecovery(); // within the pause after a fruitless search too

}

void PlaybackSession::switchToBackupSource(const QString &reason)
{
    // False marks a switch that was asked for, not a failure: if no namesake is found, the search
    // does not start the recovery.
    searchBackupSource(reason, false);
}

void PlaybackSession::searchBackupSource(const QString &reason, bool streamFailed)
{
    if (m_backupBusy || m_closed || !m_item)
        return;
    // Stays set until the delayed switch is made, the retry pause ends or beginItem clears it, so
    // the repeated reports of one failure start a single search.
    m_backupBusy = true;
    m_triedUrls.insert(m_url);
    Q_EMIT notice(QStringLiteral("SOS... (") + reason + u')', 3);

    // What the parental lock keeps out is no one's backup.
    static const ContentList noCatalogue;
    // Holds the snapshot for the rest of the function, because the catalogue reference below
    // points into it.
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
        m_backupSwitchPending = true;
        QTimer::singleShot(backupSwitchDelayMs, this, [this, found, generation] {
            // The user moved to another item meanwhile: that choice stands (and the switch was
            // dropped when it was made).
            if (m_closed || generation != m_playGeneration)
                return;
            // The switch goes through setItem without beginItem, so m_triedUrls normally survives
            // it. If A fails and B fails after it, both are excluded when C is looked for.
            m_backupBusy = false;
            m_backupSwitchPending = false;
            endRecovery();
            // The index is still valid: replacing the list raises the generation, which was
            // checked above. The namesake's own URL is used without a reload parameter, so if it
            // fails too, the address put into m_triedUrls is the one findBackupSource compares.
            if (found.index < 0)
                setItem(m_index, found.item, found.item->url);
            else
                setItem(found.index, m_items[std::size_t(found.index)], found.item->url);
            setBuffering(true);
        });
        return;
    }

    // A live stream that failed has nowhere else to go: the recovery below reopens it until it
    // plays again.
    const bool recover = streamFailed && isLiveItem() && m_recoversStreams;
    // One entry means that only the current address was tried. With two or more, the round is
    // over: the set is cleared, and the current item is opened again unless the recovery takes
    // over.
    if (m_triedUrls.size() < 2) {
        Q_EMIT notice(currentUiText(QStringLiteral("no_backup")), 3);
    } else {
        Q_EMIT notice(currentUiText(QStringLiteral("no_backup")) + QStringLiteral(". ") + currentUiText(QStringLiteral("try_again"))
                          + QStringLiteral("..."),
                      3);
        m_triedUrls.clear();
        // The item's plain address; m_url may carry the reload parameter, and then the two differ
        // and setItem opens the plain one.
        const QString again = m_item->url;
        if (!recover) {
            setBuffering(true);
            if (again == m_url) {
                // The surface already holds this address: open it again for real.
                if (m_surface)
                    m_surface->reopenStream();
            } else {
                setItem(m_index, m_item, again);
            }
        }
    }
    if (recover)
        beginRecovery();
    // Keeps new searches away for a while after a fruitless one. The generation check stops an old
    // item's pause from freeing a search that a newer item has started.
    const quint64 generation = m_playGeneration;
    QTimer::singleShot(backupRetryPauseMs, this, [this, generation] {
        if (!m_closed && generation == m_playGeneration)
            m_backupBusy = false;
    });
}

// ---- recovery of a live stream -------------------------------------------------------------

void PlaybackSession::beginRecovery()
{
    if (m_recovering || m_closed)
        return;
    qCWarning(lcPlayback).noquote() << "📡 Flux indisponible, nouveaux essais:" << streamUrlForLog(m_url);
    m_recovering = true;
    m_recoveryFailures = 0;
    m_recoveryTrying = true; // the failure that brought us here was the first try
    scheduleRecoveryTry();
    Q_EMIT streamUnavailableChanged();
}

void PlaybackSession::scheduleRecoveryTry()
{
    m_recoveryTrying = false;
    m_recoveryBase = -1;
    // The wait doubles with each failure up to 16 times the first delay, so the factors run 1, 2,
    // 4, 8, 16, 16, and recoveryLongestDelayMs caps the result.
    const int doublings = std::min(m_recoveryFailures, 4);
    ++m_recoveryFailures;
    m_recoveryTimer.start(std::min(recoveryFirstDelayMs << doublings, recoveryLongestDelayMs));
}

void PlaybackSession::tryRecovery()
{
    if (!m_recovering || m_closed)
        return;
    qCInfo(lcPlayback).noquote() << "🔁 Nouvel essai" << m_recoveryFailures << "du flux:" << streamUrlForLog(m_url);
    m_recoveryTrying = true;
    m_recoveryBase = -1;
    setBuffering(true);
    const int deadlineSeconds = m_surface ? std::max(1, m_surface->timeoutSeconds()) : 10;
    // The deadline is started before the reopen: a failure reported during that call restarts the
    // timer with the next wait, which starting the deadline afterwards would overwrite.
    m_recoveryTimer.start(std::chrono::seconds(deadlineSeconds));
    if (m_surface)
        m_surface->reopenStream();
}

void PlaybackSession::retryNow()
{
    if (!m_recovering || m_closed)
        return;
    // The waits start over too: if this try fails, the next one follows after the shortest delay.
    m_recoveryFailures = 0;
    m_recoveryTimer.stop();
    tryRecovery();
}

void PlaybackSession::endRecovery()
{
    m_recoveryTimer.stop();
    m_recoveryTrying = false;
    // Without a running recovery, m_triedUrls must stay as it is: the backup switch calls this as
    // well and relies on the addresses already tried.
    if (!m_recovering)
        return;
    m_recovering = false;
    // The next failure may look for a namesake again.
    m_triedUrls.clear();
    Q_EMIT streamUnavailableChanged();
}

// ---- recording -----------------------------------------------------------------------------------

void PlaybackSession::markRecordingStarted(RecordingStop stop)
{
    // One recording per surface: an earlier one ends first.
    stopRecording();
    // The callback is kept until stopRecording runs it, whether on request, at a change of item or
    // on closing. Replacing a running recording signals twice, once for its end and once for the
    // new start.
    m_stopRecording = std::move(stop);
    m_recording = true;
    Q_EMIT recordingChanged();
}

void PlaybackSession::stopRecording()
{
    if (!m_recording)
        return;
    // The flag and the stored callback are cleared before the callback runs, so a nested call to
    // stopRecording returns at once and the callback runs only once. An empty callback is skipped.
    m_recording = false;
    if (RecordingStop stop = std::exchange(m_stopRecording, {}))
        stop();
    Q_EMIT recordingChanged();
}

} // namespace kelm
