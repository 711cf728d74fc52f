#pragma once

#include "core/navigation/route.h"
#include "core/result.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace kelm {

// The screen a route shows: a QML type of a feature's module and the properties it is built
// with.
struct RouteScreen {
    QString module; // "Kelm.Home"
    QString type;   // "HomeScreen"
    QVariantMap properties;

    // qrc:/qt/qml/<module as a path>/<type>.qml
    QUrl url() const;
};

// The one place that maps each route to its screen. A player route whose list has nothing to
// play at its index is refused ("nothing to play").
Result<RouteScreen> screenOf(const Route &route);

} // namespace kelm
