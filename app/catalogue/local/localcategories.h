#pragma once

#include "core/records/contentitem.h"

#include <QStringList>

namespace kelm {

// The two pseudo-groups of scanned files; the catalogue filters and the sidebar match them
// literally.
inline const QString LocalFilmsGroup = QStringLiteral("📁 FILMS LOCAUX");
inline const QString LocalSeriesGroup = QStringLiteral("📁 SÉRIES LOCALES");

// The local pseudo-groups present in `items`, films first.
QStringList localCategories(const ContentList &items);

} // namespace kelm
