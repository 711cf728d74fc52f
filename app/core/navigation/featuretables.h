#pragma once

#include "core/navigation/route.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kelm {

// One entry of the home sidebar's tools list.
struct SidebarTool {
    QString id;       // "speed_test"
    QString labelKey; // its UI text
    QString icon;     // a Material icon name
    Route route;
    // Opened in place of every screen, so that back cannot return (the change of account),
    // and shown apart in red.
    bool leavesHome = false;
    // A small item the owning feature shows at the entry's right end (the downloads' activity
    // badge); empty for none.
    QUrl accessory{};
    // For a screen whose route depends on the moment of the tap (zapping takes the channels
    // shown then): made at the tap, in place of `route`; none opens nothing.
    std::function<std::optional<Route>()> routeAtTap;
    // A short mark shown at the entry's right end ("TV"); empty for none.
    QString chip;
};

// A settings tab whose page another feature provides.
struct SettingsTabPage {
    SettingsTab tab = SettingsTab::General;
    QUrl page; // the page's QML file
};

// What one feature shows of the others, filled by the composition (the only place that knows
// every feature) at start-up. Empty until then.
struct FeatureTables {
    QList<SidebarTool> sidebarTools;
    QList<SettingsTabPage> settingsTabPages;
};

const FeatureTables &featureTables();
void installFeatureTables(FeatureTables tables);

} // namespace kelm
