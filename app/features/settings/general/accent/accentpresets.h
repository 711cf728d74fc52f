#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace kelm {

class StateContainer;

struct AccentPreset {
    QString key;
    QString label;
    QRgb color; // opaque ARGB
    QString emoji;
};

// The eight accent colours the user can choose, in the order the picker shows them.
const QList<AccentPreset> &accentPresets();

// The key of the first preset with exactly this ARGB value; none for any other colour.
std::optional<QString> accentKeyFor(const QColor &color);

// The preset matching the current accent colour.
std::optional<QString> currentAccentKey(StateContainer &container);

} // namespace kelm
