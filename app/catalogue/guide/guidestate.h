#pragma once

#include "catalogue/guide/guide.h"

#include <QString>

namespace kelm {

// What readers of the guide see: loading, data with a guide, or an error. Loading is only
// published while no guide is held; a refresh keeps showing the guide it will replace.
struct GuideState {
    enum class Kind { Loading, Data, Error };

    Kind kind = Kind::Loading;
    GuidePtr guide; // set for Data; null while loading without a guide
    QString error;

    bool hasGuide() const { return kind == Kind::Data && guide; }
};

} // namespace kelm
