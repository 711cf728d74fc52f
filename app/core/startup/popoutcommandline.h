#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelm {

// What a multi-view slot hands to the pop-out process it starts: one channel, its volume and
// its output device.
struct PopoutLaunch {
    QString name;
    QString url;
    double volume = 100;
    std::optional<QString> audioDevice; // none: the engine's default output
};

// The pop-out command line after the program path, as parsePopoutArguments reads it back:
// "--popout", a one-channel JSON list {"name", "url"} (in that order), the start index "0", the
// volume in its shortest exact form with a fractional part ("55.0", "47.6") and the device
// ("null" for none).
QStringList popoutCommandLine(const PopoutLaunch &launch);

// A real number in the shortest text that reads back to it, always with a fractional part.
QString shortestRealText(double value);

} // namespace kelm
