#include "playback/engine/mediaengine.h"

#include "playback/engine/enginehandle.h"
#include "playback/logging.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <mpv/client.h>

#include <mutex>

namespace kelm {

namespace {

Result<void> probeEngine()
{
    // The first core is the one that stays: it also proves that libmpv works here.
    if (!ensureEngineLogAnchor())
        return makeError(QStringLiteral("libmpv: impossible de créer un lecteur"));
    return {};
}

} // namespace

Result<void> initMediaEngine()
{
    // Video surfaces draw through libmpv's OpenGL render API, so the scene graph must be OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    static std::once_flag once;
    static Result<void> result;
    std::call_once(once, [] {
        result = probeEngine();
        if (!result)
            qCCritical(lcPlayback).noquote()
                << "🎬 Moteur vidéo indisponible:" << result.errorMessage()
                << "— installez libmpv (Debian: apt-get install libmpv2)";
        else
            qCInfo(lcPlayback) << "🎬 Moteur vidéo prêt, libmpv" << (mpv_client_api_version() >> 16) << '.'
                               << (mpv_client_api_version() & 0xffff);
    });
    return result;
}

} // namespace kelm
