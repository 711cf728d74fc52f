#include "catalogue/guide/epgprovider.h"

#include "catalogue/guide/boxguidesettings.h"
#include "catalogue/logging.h"
#include "core/box/boxstore.h"
#include "core/clock.h"
#include "core/startup/datafolder.h"
#include "core/settings/settingsnotifier.h"

namespace kelm {

Result<std::unique_ptr<EpgNotifier>> createEpgNotifier(StateContainer &container)
{
    Result<QString> folder = ensureDataFolder();
    if (!folder)
        return folder.error();
    std::shared_ptr<GuideSettings> settings;
    if (Result<Box *> box = settingsBox(container))
        settings = std::make_shared<BoxGuideSettings>(box.value());
    if (!settings) {
        qCWarning(lcCatalogue) << "⚠️ settingsBox indisponible: la date du cache EPG ne sera pas enregistrée";
        settings = std::make_shared<MemoryGuideSettings>();
    }
    return std::make_unique<EpgNotifier>(folder.value(), std::move(settings), systemClock());
}

} // namespace kelm
