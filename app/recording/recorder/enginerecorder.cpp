/*
 * Starts and stops the recorder built into the engine of a video surface by setting or clearing
 * its record file. Both calls resolve to false without an engine call when the surface is null or
 * disposed, and PlayerRecorder takes a false start as its cue to use ffmpeg.
 */
#include "recording/recorder/enginerecorder.h"

#include "playback/surface/streamview.h"
#include "recording/logging.h"

namespace kelm {

QCoro::Task<bool> startEngineRecording(QPointer<StreamView> surface, QString path)
{
    if (!surface || surface->isDisposed())
        co_return false;
    QCoro::Task<Result<void>> setting = surface->setEngineRecordFile(path);
    const Result<void> set = co_await std::move(setting);
    if (!set) {
        qCDebug(lcRecording).noquote() << "ℹ️ Enregistreur interne refusé : " + set.errorMessage();
        // The engine keeps a refused file name and would try it again at the next open.
        if (surface && !surface->isDisposed()) {
            // The outcome is dropped, since the start has failed either way. The surface was
            // tested again because it may have gone during the wait.
            QCoro::Task<Result<void>> clearing = surface->clearEngineRecordFile();
            co_await std::move(clearing);
        }
        co_return false;
    }
    qCDebug(lcRecording).noquote() << "🎥 REC interne : " + path;
    co_return true;
}

QCoro::Task<bool> stopEngineRecording(QPointer<StreamView> surface)
{
    if (!surface || surface->isDisposed())
        co_return false;
    QCoro::Task<Result<void>> clearing = surface->clearEngineRecordFile();
    const Result<void> cleared = co_await std::move(clearing);
    co_return cleared.ok();
}

} // namespace kelm
