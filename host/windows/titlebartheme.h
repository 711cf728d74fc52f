#pragma once

#include <windows.h>

#include <optional>

namespace kelm::host {

// "AppsUseLightTheme" of the user's personalisation settings; none when the value is missing
// or not a DWORD.
std::optional<DWORD> readAppsUseLightTheme();

// Makes the window's title bar dark when the user's apps use the dark theme, light otherwise;
// leaves it alone when the setting can't be read.
void applyTitleBarTheme(HWND window);

// The call that sets the title bar's mode (DwmSetWindowAttribute by default); tests put their
// own in its place. Returns the one it replaces.
using TitleBarModeSetter = HRESULT (*)(HWND window, BOOL dark);
TitleBarModeSetter replaceTitleBarModeSetter(TitleBarModeSetter setter);

} // namespace kelm::host
