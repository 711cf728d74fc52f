#pragma once

#include "core/navigation/route.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace kelm {

// How long a message bar shows, and in which colour: grey, green, red, amber.
enum class MessageKind { Info, Success, Error, Notice };

// What every screen may ask of the application around it, without knowing the other features:
// the composition implements it and installs it at start-up. Features reach each other only
// through here, by typed routes (core/navigation/route.h).
class Navigator {
public:
    virtual ~Navigator() = default;

    // A new screen on top of the current one.
    virtual void push(Route route) = 0;
    // The same, then the value the screen finishes with, or none once it goes another way
    // (back, replaced, destroyed) or when it could not be shown. Navigators that keep no
    // screens (tools, tests) push and answer at once with none.
    virtual QCoro::Task<std::optional<QVariant>> pushForResult(Route route);
    // The screen on top closes with `value` for whoever pushed it for a result; `screen` is
    // the screen's item or controller, and nothing happens when it is not the one on top.
    virtual void finish(const QObject *screen, QVariant value);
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
