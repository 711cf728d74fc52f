/*
 * Maps each value the views store to its place: favourites go to a box of their own, the others
 * through Settings. The functions keep no state, so each call finds its store again through the
 * container. Results of writes are dropped, and a favourites read that fails looks like an empty
 * list, so callers cannot tell a failure from having nothing stored.
 */
#include "catalogue/views/viewsettings.h"

#include "core/box/box.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settings.h"
#include "core/state/statecontainer.h"

namespace kelm::ViewSettings {

namespace {

const QString kFavoriteIdsKey = QStringLiteral("ids");

Box *favoritesBox(StateContainer &container)
{
    // A missing box store and a box that cannot be opened both end as null, which leaves callers a
    // single test.
    if (!container.boxStore())
        return nullptr;
    Result<Box *> box = container.boxStore()->box(BoxNames::favorites);
    return box ? box.value() : nullptr;
}

} // namespace

QStringList favoriteIds(StateContainer &container)
{
    Box *box = favoritesBox(container);
    if (!box)
        return {};
    Result<BoxValue> ids = box->get(kFavoriteIdsKey);
    return ids ? ids->toTextList() : QStringList();
}

void putFavoriteIds(StateContainer &container, const QStringList &ids)
{
    if (Box *box = favoritesBox(container))
        (void)box->put(kFavoriteIdsKey, ids);
}

QStringList hiddenChannelIds(StateContainer &container)
{
    return Settings::of(container).value(SettingsKeys::hiddenChannelIds);
}

void putHiddenChannelIds(StateContainer &container, const QStringList &ids)
{
    (void)Settings::of(container).write(SettingsKeys::hiddenChannelIds, ids);
}

QStringList hiddenGroups(StateContainer &container, const QString &profileKey)
{
    // forProfile makes the setting's key from the profile key, which keeps the accounts' lists
    // apart; reading and writing must use the same profile key.
    return Settings::of(container).value(SettingsKeys::hiddenGroups.forProfile(profileKey));
}

void putHiddenGroups(StateContainer &container, const QString &profileKey, const QStringList &names)
{
    (void)Settings::of(container).write(SettingsKeys::hiddenGroups.forProfile(profileKey), names);
}

QStringList groupOrder(StateContainer &container, const QString &profileKey)
{
    return Settings::of(container).value(SettingsKeys::groupOrder.forProfile(profileKey));
}

void putGroupOrder(StateContainer &container, const QString &profileKey, const QStringList &names)
{
    (void)Settings::of(container).write(SettingsKeys::groupOrder.forProfile(profileKey), names);
}

QString contentLanguage(StateContainer &container)
{
    return Settings::of(container).value(SettingsKeys::contentLang);
}

void putContentLanguage(StateContainer &container, const QString &code)
{
    (void)Settings::of(container).write(SettingsKeys::contentLang, code);
}

} // namespace kelm::ViewSettings
