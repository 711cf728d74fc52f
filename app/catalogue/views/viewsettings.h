#pragma once

// Where the catalogue views keep their lists: each stored key is read and written here and
// nowhere else. Reads give the default when the box is missing or holds another kind of
// value; writes are not awaited and skip a missing box.

#include <QString>
#include <QStringList>

namespace kelm {

class StateContainer;

namespace ViewSettings {

// favoritesBox "ids": favourite item ids of every account.
QStringList favoriteIds(StateContainer &container);
void putFavoriteIds(StateContainer &container, const QStringList &ids);

// settingsBox hidden_channel_ids: hidden item ids of every account.
QStringList hiddenChannelIds(StateContainer &container);
void putHiddenChannelIds(StateContainer &container, const QStringList &ids);

// settingsBox hidden_groups_<profile key>: hidden group names of one account.
QStringList hiddenGroups(StateContainer &container, const QString &profileKey);
void putHiddenGroups(StateContainer &container, const QString &profileKey, const QStringList &names);

// settingsBox group_order_<profile key>: the saved group order of one account.
QStringList groupOrder(StateContainer &container, const QString &profileKey);
void putGroupOrder(StateContainer &container, const QString &profileKey, const QStringList &names);

// settingsBox content_lang: the content-language code, "FR" by default.
QString contentLanguage(StateContainer &container);
void putContentLanguage(StateContainer &container, const QString &code);

} // namespace ViewSettings
} // namespace kelm
