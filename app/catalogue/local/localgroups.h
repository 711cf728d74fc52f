#pragma once

#include <QString>

namespace kelm {

// The two pseudo-groups of scanned files; the catalogue filters and the sidebar match them
// literally.
inline const QString LocalFilmsGroup = QStringLiteral("📁 FILMS LOCAUX");
inline const QString LocalSeriesGroup = QStringLiteral("📁 SÉRIES LOCALES");

} // namespace kelm
