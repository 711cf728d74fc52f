/*
 * Reads the user's light or dark setting from the registry at each call and passes it on through a
 * process-wide function pointer, which tests can swap.
 */
#include "titlebartheme.h"

#include <dwmapi.h>

namespace kelm::host {

namespace {

constexpr DWORD immersiveDarkModeAttribute = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

HRESULT setWithDwm(HWND window, BOOL dark)
{
    return DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &dark, sizeof(dark));
}

TitleBarModeSetter currentSetter = &setWithDwm;

} // namespace

std::optional<DWORD> readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // A value of another type fails too, because of RRF_RT_REG_DWORD.
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void applyTitleBarTheme(HWND window)
{
    const std::optional<DWORD> light = readAppsUseLightTheme();
    if (!light)
        return;
    // Only 0 means dark; 1 or any other number gives a light bar.
    currentSetter(window, *light == 0 ? TRUE : FALSE);
}

TitleBarModeSetter replaceTitleBarModeSetter(TitleBarModeSetter setter)
{
    TitleBarModeSetter previous = currentSetter;
    // Null restores the default, so the pointer is never null and can be called unchecked.
    currentSetter = setter ? setter : &setWithDwm;
    return previous;
}

} // namespace kelm::host
