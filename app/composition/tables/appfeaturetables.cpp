#include "composition/tables/appfeaturetables.h"

namespace kelm {

FeatureTables appFeatureTables()
{
    FeatureTables tables;
    tables.sidebarTools = {
        {QStringLiteral("group_manager"), QStringLiteral("group_manager"), QStringLiteral("reorder"),
         Routes::groupOrganizer()},
        {QStringLiteral("speed_test"), QStringLiteral("speed_test"), QStringLiteral("speed"), Routes::speedTest()},
        {QStringLiteral("settings"), QStringLiteral("settings"), QStringLiteral("settings"),
         Routes::settings(SettingsTab::General)},
        // Last, set apart.
        {QStringLiteral("logout"), QStringLiteral("logout"), QStringLiteral("logout"), Routes::chooseAccount(), true},
    };
    tables.settingsTabPages = {
        {SettingsTab::Update, QUrl(QStringLiteral("qrc:/qt/qml/Kelm/Update/UpdateSettingsTab.qml"))},
    };
    return tables;
}

} // namespace kelm
