#include "appentry.h"

#include "core/startup/startup.h"
#include "playback/engine/mediaengine.h"

#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kelm_CorePlugin)
Q_IMPORT_QML_PLUGIN(Kelm_CataloguePlugin)
Q_IMPORT_QML_PLUGIN(Kelm_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_RecordingPlugin)

// The composition: the start-up of the core, given what it needs from the other areas.
int kelm_app_main(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);

    kelm::StartupHooks hooks;
    hooks.initMediaEngine = &kelm::initMediaEngine;
    // The pop-out window comes with the playback screens; until then a valid pop-out
    // command line is accepted and the process ends cleanly.
    hooks.runPopout = [](const kelm::PopoutArguments &) { return 0; };
    return kelm::runApplication(arguments, hooks);
}
