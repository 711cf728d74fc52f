#include "appentry.h"

#include "composition/startup/appstartup.h"

#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kelm_CorePlugin)
Q_IMPORT_QML_PLUGIN(Kelm_CataloguePlugin)
Q_IMPORT_QML_PLUGIN(Kelm_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_RecordingPlugin)
Q_IMPORT_QML_PLUGIN(Kelm_AppPlugin)

int kelm_app_main(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return kelm::runApplication(arguments, kelm::appStartupHooks());
}
