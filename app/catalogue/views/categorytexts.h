#pragma once

#include "catalogue/local/localgroups.h"

#include <QString>

namespace kelm {

// The category texts the sidebar selects and the views compare exactly (case, accents and
// emoji included). The two local pseudo-groups are LocalFilmsGroup and LocalSeriesGroup.
inline const QString AllCategory = QStringLiteral("All");
inline const QString FavoritesCategory = QStringLiteral("⭐ Favoris");
inline const QString AllLiveCategory = QStringLiteral("⚡ TOUTES LES CHAÎNES");
inline const QString AllFilmsCategory = QStringLiteral("🎬 TOUS LES FILMS");
inline const QString AllSeriesCategory = QStringLiteral("📺 TOUTES LES SÉRIES");

// The names the group lists give items without a group.
inline const QString UngroupedTypedName = QStringLiteral("Autre");
inline const QString UngroupedAllName = QStringLiteral("Inconnu");

} // namespace kelm
