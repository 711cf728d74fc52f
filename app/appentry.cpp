#include "appentry.h"

#include "composition/startup/appstartup.h"

#include <QStringList>

// The areas' QML plugins are imported in a file the build writes (kelm_link_qml_areas).

int kelm_app_main(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return kelm::runApplication(arguments, kelm::appStartupHooks());
}
