#include "playback/engine/mediaengine.h"

#include "playback/logging.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <mpv/client.h>

#include <clocale>
#include <mutex>

namespace kelm {

namespace {

Result<void> probeEngine()
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *probe = mpv_create();
    if (!probe)
        return makeError(QStringLiteral("libmpv: impossible de créer un lecteur"));
    mpv_set_option_string(probe, "vo", "null");
    mpv_set_option_string(probe, "ao", "null");
    mpv_set_option_string(probe, "ytdl", "no");
    mpv_set_option_string(probe, "load-scripts", "no");
    mpv_set_option_string(probe, "config", "no");
    const int status = mpv_initialize(probe);
    mpv_terminate_destroy(probe);
    if (status < 0)
        return makeError(QStringLiteral("libmpv: initialisation impossible (%1)")
                             .arg(QString::fromUtf8(mpv_error_string(status))));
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
