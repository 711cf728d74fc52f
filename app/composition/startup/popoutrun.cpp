/*
 * Runs a pop-out as a program of its own: it loads the window's QML around a controller, hands the
 * window to that controller and stays in the event loop until an exit code arrives.
 */
#include "composition/startup/popoutrun.h"

#include "composition/logging.h"
#include "core/startup/popoutarguments.h"
#include "features/popout/popoutcontroller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace kelm {

int runPopoutWindow(const PopoutArguments &arguments)
{
    // Declared before the engine, so destroyed after it: the QML holds a bare pointer to the
    // controller.
    PopoutController controller(arguments);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kelm/Popout/PopoutWindow.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // A failed load leaves no root object, and a root that is not a window gives null too.
    if (!window) {
        qCCritical(lcApp) << "❌ Impossible de charger la fenêtre Pop-out";
        return 1;
    }
    // This run owns its loop: the close icon ends it here, whoever hosts the module.
    QObject::connect(&controller, &PopoutController::exitRequested, &controller,
                     [](int code) { QCoreApplication::exit(code); });
    controller.showWindow(window);
    return QGuiApplication::exec();
}

} // namespace kelm
