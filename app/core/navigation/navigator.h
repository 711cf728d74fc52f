#pragma once

#include "core/records/contentitem.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace kelm {

// A screen to show: a QML type of an area's module, with the properties it is built with.
struct Route {
    QString module;         // "Kelm.Core"
    QString screen;         // "ChooseAccountScreen"
    QVariantMap properties; // given to the new screen
    int fadeInMs = 0;       // > 0: the new screen fades in over this long instead of the usual transition

    bool operator==(const Route &) const = default;
};

// How long a message bar shows, and in which colour: grey, green, red, amber.
enum class MessageKind { Info, Success, Error, Notice };

// What every screen may ask of the application around it, without knowing the other areas:
// the composition layer implements it and installs it at start-up. Feature areas reach each
// other only through here.
class Navigator {
public:
    virtual ~Navigator() = default;

    // The player over the current screen, playing `items` from `index`.
    virtual void openPlayer(ContentList items, int index) = 0;
    // A new screen on top of the current one.
    virtual void push(Route route) = 0;
    // The current screen's route replaced by `route` (the current screen goes).
    virtual void replace(Route route) = 0;
    // Every route removed, then `route` as the only one.
    virtual void replaceAll(Route route) = 0;
    // Back to the screen below; the first screen is never popped.
    virtual void pop() = 0;
    // A message bar at the bottom of the window for four seconds; a new message replaces it.
    virtual void showMessage(QString text, MessageKind kind) = 0;
};

// The navigator installed by the composition; until one is, one that only logs.
Navigator &navigator();
// Replaces the installed navigator; null puts the logging one back.
void installNavigator(std::shared_ptr<Navigator> navigator);

} // namespace kelm
