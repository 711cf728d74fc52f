/*
 * Turns the tracks that the session's surface reports into rows for the player's sheet, and sends
 * a chosen row's id back to the engine. Nothing is cached: the rows are built from the session at
 * each read, so the change signal alone refreshes the sheet. Both kinds of choice end in one
 * coroutine, which sets an engine property and reports the outcome in a toast.
 */
#include "features/player/playertracks.h"

#include "features/player/logging.h"
#include "playback/session/playbacksession.h"
#include "playback/surface/streamview.h"

namespace kelm {

namespace {

QString orUnknown(const QString &language)
{
    return language.isEmpty() ? QStringLiteral("Inconnu") : language;
}

} // namespace

PlayerTracks::PlayerTracks(QObject *parent) : QObject(parent) {}

// The old session is disconnected first, so that its track changes no longer refresh this sheet.
// Null is accepted and leaves the rows empty.
void PlayerTracks::setSession(PlaybackSession *session)
{
    if (m_session == session)
        return;
    if (m_session)
        m_session->disconnect(this);
    m_session = session;
    if (m_session)
        connect(m_session, &PlaybackSession::tracksChanged, this, &PlayerTracks::tracksChanged);
    Q_EMIT sessionChanged();
    // The rows are read from the session, so a new session means new rows even before it reports a
    // change.
    Q_EMIT tracksChanged();
}

QVariantList PlayerTracks::audioRowsOf(const EngineTracks &tracks)
{
    QVariantList rows;
    for (int n = 0; n < tracks.audio.size(); ++n) {
        const EngineTrack &track = tracks.audio[n];
        // Numbered from 1 by place in the list, not by id: the third track (n = 2) without a title
        // becomes "Piste 3".
        const QString title = track.title.isEmpty() ? QStringLiteral("Piste %1").arg(n + 1) : track.title;
        rows.append(QVariantMap{{QStringLiteral("id"), track.id},
                                {QStringLiteral("text"), orUnknown(track.language) + QStringLiteral(" - ") + title}});
    }
    return rows;
}

QVariantList PlayerTracks::subtitleRowsOf(const EngineTracks &tracks)
{
    QVariantList rows;
    // Without this return the sheet would offer "Désactivé" with nothing to turn off.
    if (tracks.subtitle.isEmpty())
        return rows;
    rows.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("no")},
                            {QStringLiteral("text"), QStringLiteral("Désactivé")},
                            {QStringLiteral("off"), true}});
    for (const EngineTrack &track : tracks.subtitle)
        rows.append(QVariantMap{{QStringLiteral("id"), track.id},
                                {QStringLiteral("text"), orUnknown(track.language) + QStringLiteral(" - ") + track.title},
                                {QStringLiteral("off"), false}});
    return rows;
}

QVariantList PlayerTracks::audioRows() const
{
    return audioRowsOf(m_session ? m_session->tracks() : EngineTracks{});
}

QVariantList PlayerTracks::subtitleRows() const
{
    return subtitleRowsOf(m_session ? m_session->tracks() : EngineTracks{});
}

// One audio track and no subtitles gives false, as there is nothing to choose; a second audio
// track or a single subtitle is enough for true.
bool PlayerTracks::offered() const
{
    const EngineTracks tracks = m_session ? m_session->tracks() : EngineTracks{};
    return tracks.audio.size() > 1 || !tracks.subtitle.isEmpty();
}

void PlayerTracks::selectAudio(const QString &trackId)
{
    select(QStringLiteral("aid"), trackId, QStringLiteral("Audio Changé"));
}

void PlayerTracks::selectSubtitle(const QString &trackId)
{
    // Turning the subtitles off says nothing.
    select(QStringLiteral("sid"), trackId,
           trackId == QLatin1String("no") ? QString() : QStringLiteral("Sous-titres activés"));
}

// The strings are taken by value because the coroutine still needs them after its caller has
// returned.
QCoro::Task<void> PlayerTracks::select(QString property, QString trackId, QString doneToast)
{
    QPointer<PlayerTracks> self(this);
    QPointer<StreamView> surface = m_session ? m_session->surface() : nullptr;
    if (!surface) {
        Q_EMIT toast(QStringLiteral("Error: lecteur indisponible"));
        co_return;
    }
    QCoro::Task<Result<void>> setting = surface->setEngineProperty(property, trackId);
    const Result<void> done = co_await std::move(setting);
    // This object may have been destroyed during the wait, so no member or signal is touched
    // before this check.
    if (!self)
        co_return;
    if (!done) {
        qCWarning(lcPlayer).noquote() << "⚠️ Piste refusée : " + done.errorMessage();
        Q_EMIT toast(QStringLiteral("Error: ") + done.errorMessage());
        co_return;
    }
    if (!doneToast.isEmpty())
        Q_EMIT toast(doneToast);
}

} // namespace kelm
