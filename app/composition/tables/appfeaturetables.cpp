/*
 * Builds, as plain data, the tables that tie features together without their knowing each other. A
 * sidebar tool pairs its names with the route it opens, and a settings tab is paired with the URL
 * of its page. Zapping differs from the other tools: its route is left empty and a function works
 * one out when called.
 */
#include "composition/tables/appfeaturetables.h"

#include "core/state/statecontainer.h"
#include "features/zapping/zappingchannels.h"

namespace kelm {

FeatureTables appFeatureTables()
{
    FeatureTables tables;
    tables.sidebarTools = {
        {QStringLiteral("epg_guide"), QStringLiteral("epg_guide"), QStringLiteral("grid_on"), Routes::guide()},
        {QStringLiteral("multi_view"), QStringLiteral("multi_view"), QStringLiteral("grid_view"), Routes::multiView()},
        {QStringLiteral("programmes"), QStringLiteral("programmes"), QStringLiteral("schedule"), Routes::schedules()},
        {QStringLiteral("group_manager"), QStringLiteral("group_manager"), QStringLiteral("reorder"),
         Routes::groupOrganizer()},
        {QStringLiteral("speed_test"), QStringLiteral("speed_test"), QStringLiteral("speed"), Routes::speedTest()},
        // The channels shown at the tap; with none (loading, failed, no live item) nothing opens.
        {QStringLiteral("zapping"), QStringLiteral("zapping_mode"), QStringLiteral("live_tv"), {}, false, QUrl(),
         []() -> std::optional<Route> {
             // The container is looked up when the function runs, not when the table is built;
             // without a current container there is no route.
             StateContainer *container = StateContainer::current();
             return container ? zappingRoute(*container) : std::nullopt;
         },
         QStringLiteral("TV")},
        {QStringLiteral("downloads"), QStringLiteral("downloads_title"), QStringLiteral("download"),
         Routes::downloads(), false, QUrl(QStringLiteral("qrc:/qt/qml/Kelm/Downloads/DownloadsToolBadge.qml"))},
        {QStringLiteral("settings"), QStringLiteral("settings"), QStringLiteral("settings"),
         Routes::settings(SettingsTab::General)},
        // Last, set apart.
        {QStringLiteral("logout"), QStringLiteral("logout"), QStringLiteral("logout"), Routes::chooseAccount(), true},
    };
    // The page is named by its URL, so this code needs no type from the feature that provides it.
    tables.settingsTabPages = {
        {SettingsTab::Update, QUrl(QStringLiteral("qrc:/qt/qml/Kelm/Update/UpdateSettingsTab.qml"))},
    };
    return tables;
}

} // namespace kelm
