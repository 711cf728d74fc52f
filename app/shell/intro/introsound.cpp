/*
 * Renders the intro's sound to WAV bytes on a pool thread, and separately writes such bytes to a
 * file and has a player play it. The bytes from renderInBackground's future can be handed to
 * playIntroSound, which logs a failure instead of returning it. Each object takes its player
 * factory when it is built, so setPlayerFactory affects only objects built later without a factory
 * of their own.
 */
#include "shell/intro/introsound.h"

#include "catalogue/local/localitem.h"
#include "core/concurrency/parallelchunks.h"
#include "shell/intro/introsoundfile.h"
#include "shell/intro/introsynth.h"
#include "shell/logging.h"

#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

namespace kelm {

namespace {

QMutex factoryLock;

// Hands out a reference to the one shared factory, so callers must hold factoryLock while they
// read or replace it.
IntroSoundPlayerFactory &sharedFactory()
{
    static IntroSoundPlayerFactory factory = [] { return createEngineIntroSoundPlayer(); };
    return factory;
}

} // namespace

IntroSound::IntroSound(IntroSoundPlayerFactory factory, QString folder)
    : m_factory(factory ? std::move(factory) : playerFactory()),
      m_folder(folder.isEmpty() ? introSoundFolder() : std::move(folder))
{
}

IntroSound::~IntroSound()
{
    disposePlayerSafely();
}

void IntroSound::setPlayerFactory(IntroSoundPlayerFactory factory)
{
    QMutexLocker lock(&factoryLock);
    // An empty function puts the default engine player back.
    sharedFactory() = factory ? std::move(factory) : [] { return createEngineIntroSoundPlayer(); };
}

IntroSoundPlayerFactory IntroSound::playerFactory()
{
    QMutexLocker lock(&factoryLock);
    // The copy is made while the lock is held, so the caller can use it afterwards without
    // locking.
    return sharedFactory();
}

QFuture<QByteArray> IntroSound::renderInBackground()
{
    return QtConcurrent::run([] {
        const std::vector<intro::IntroVoice> &table = intro::introVoiceTable();
        // Spread over the free pool threads; this worker renders whatever none of them takes.
        std::vector<intro::Samples> voices(table.size());
        // voices already has its full size, so each chunk writes only its own slots and the
        // table's order is kept whichever voice is ready first.
        runChunks(chunkRanges(qsizetype(table.size()), 1), [&](ChunkRange range, size_t) {
            for (qsizetype i = range.begin; i < range.end; ++i)
                voices[size_t(i)] = intro::renderVoice(table[size_t(i)]);
        });
        const std::vector<std::uint8_t> wav = intro::encodeWav(intro::mixIntroVoices(voices));
        // This constructor copies the bytes, which is needed because wav ends with the lambda.
        return QByteArray(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
    });
}

Result<void> IntroSound::tryPlayIntroSound(const QByteArray &wav)
{
    // The file and the new player both come before the old player is touched, so a failure in
    // either leaves the current one playing.
    Result<QString> path = writeIntroSoundFile(m_folder, wav);
    if (!path)
        return path.error();
    Result<std::unique_ptr<IntroSoundPlayer>> made = m_factory();
    if (!made)
        return made.error();
    // A second start replaces the first player; the old one is released, not leaked.
    if (m_player)
        m_player->dispose();
    m_player = std::move(*made);
    return m_player->play(QUrl(localFileUrl(*path)), 80);
}

void IntroSound::playIntroSound(const QByteArray &wav)
{
    // The intro runs silent rather than fail; a note for whoever wonders why.
    if (Result<void> played = tryPlayIntroSound(wav); !played)
        qCDebug(lcShell).noquote() << "🔇 Son d'intro indisponible:" << played.errorMessage();
}

void IntroSound::disposePlayerSafely()
{
    // Moving the player out leaves m_player null, so a second call does nothing. The future of
    // dispose is not waited for.
    if (std::unique_ptr<IntroSoundPlayer> player = std::move(m_player))
        player->dispose();
}

} // namespace kelm
