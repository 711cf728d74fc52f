#pragma once

// The pure rules behind the settings screen: the tab a screen opens on and the guide address
// of a server account. The drop-downs' entries are the settings' own (settingchoices.h).

#include "core/settings/settingchoices.h"

#include <QString>

namespace kelm {

// The tabs, by index: General, Player, Controls, Accounts, Data, Security, Update.
constexpr int SettingsTabCount = 7;
constexpr int UpdateTabIndex = 6;
int clampSettingsTab(int initialTab);

// The XMLTV guide address of a server account: one trailing "/" taken off the server, "http://"
// put in front unless it starts with "http", then "/xmltv.php?username=…&password=…" with the
// user name and password percent-encoded, so that "&", "#" or a blank in them stays theirs.
QString xmltvUrlFor(const QString &server, const QString &username, const QString &password);

} // namespace kelm
