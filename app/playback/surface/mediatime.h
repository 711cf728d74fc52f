#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// A playback time as the player and the multi-view show it: "m:ss" below one hour (75 s
// gives "1:15"), "h:mm:ss" from one hour on (3725 s gives "1:02:05"). Fractions of a second
// are cut off; negative times show as 0:00.
QString formatMediaTime(double seconds);

// The target of a relative seek: never below 0, and never past the end once the duration
// is known. An unknown duration (0 or less) sets no upper bound, so a forward seek made
// before the duration arrives moves forward instead of back to the start.
double relativeSeekTarget(double position, double step, double duration);

// Whether a reported position means playback has started: more than 1000 whole
// milliseconds (1.000 s does not count, 1.001 s does).
bool passesStartMark(double seconds);

// formatMediaTime for QML.
class MediaTime : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString format(double seconds) const { return formatMediaTime(seconds); }
};

} // namespace kelm
