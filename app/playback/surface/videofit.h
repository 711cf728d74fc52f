#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// How the picture fills its video surface.
namespace VideoFit {
Q_NAMESPACE
QML_ELEMENT

enum Fit {
    Contain, // the whole picture, black bars where it does not reach
    Cover,   // fills the surface, the overflow cropped
    Fill,    // stretched to the surface
};
Q_ENUM_NS(Fit)

} // namespace VideoFit

} // namespace kelm
