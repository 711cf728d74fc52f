#include "catalogue/views/viewsettings.h"

#include "core/box/box.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"

namespace kelm::ViewSettings {

namespace {

const QString kFavoriteIdsKey = QStringLiteral("ids");

Box *favoritesBox(StateContainer &container)
{
    if (!container.boxStore())
        return nullptr;
    Result<Box *> box = container.boxStore()->box(BoxNames::favorites);
    return box ? box.value() : nullptr;
}

QStringList settingsTextList(StateContainer &container, const QString &key)
{
    Result<Box *> box = settingsBox(container);
    return box ? Settings::textList(**box, key) : QStringList();
}

} // namespace

QStringList favoriteIds(StateContainer &container)
{
    Box *box = favoritesBox(container);
    return box ? box->get(kFavoriteIdsKey).toTextList() : QStringList();
}

void putFavoriteIds(StateContainer &container, const QStringList &ids)
{
    if (Box *box = favoritesBox(container))
        (void)box->put(kFavoriteIdsKey, ids);
}

QStringList hiddenChannelIds(StateContainer &container)
{
    return settingsTextList(container, SettingsKeys::hiddenChannelIds);
}

void putHiddenChannelIds(StateContainer &container, const QStringList &ids)
{
    putSetting(container, SettingsKeys::hiddenChannelIds, ids);
}

QStringList hiddenGroups(StateContainer &container, const QString &profileKey)
{
    return settingsTextList(container, SettingsKeys::hiddenGroupsPrefix + profileKey);
}

void putHiddenGroups(StateContainer &container, const QString &profileKey, const QStringList &names)
{
    putSetting(container, SettingsKeys::hiddenGroupsPrefix + profileKey, names);
}

QStringList groupOrder(StateContainer &container, const QString &profileKey)
{
    return settingsTextList(container, SettingsKeys::groupOrderPrefix + profileKey);
}

void putGroupOrder(StateContainer &container, const QString &profileKey, const QStringList &names)
{
    putSetting(container, SettingsKeys::groupOrderPrefix + profileKey, names);
}

QString contentLanguage(StateContainer &container)
{
    Result<Box *> box = settingsBox(container);
    return box ? Settings::contentLang(**box) : QStringLiteral("FR");
}

void putContentLanguage(StateContainer &container, const QString &code)
{
    putSetting(container, SettingsKeys::contentLang, code);
}

} // namespace kelm::ViewSettings
