/*
 * Asks Windows for a monitor's DPI through a function looked up in Shcore.dll on each call; a
 * failure at any step yields 0, on which kelmEngineMonitorDpi falls back to its own estimate.
 */
#include "monitordpi.h"

#if defined(_WIN32)
#include <windows.h>

namespace kelm::engine {

unsigned int systemMonitorDpi(void *monitor)
{
    if (!monitor)
        return 0;
    // GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y) from Shcore, Windows 8.1 and later.
    using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    HMODULE shcore = LoadLibraryW(L"Shcore.dll");
    if (!shcore)
        return 0;
    unsigned int dpi = 0;
    if (auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")))) {
        UINT x = 0, y = 0;
        if (SUCCEEDED(getDpi(static_cast<HMONITOR>(monitor), 0, &x, &y)))
            dpi = x;
    }
    // Released only after the call, because getDpi points into the library.
    FreeLibrary(shcore);
    return dpi;
}

} // namespace kelm::engine

#else

namespace kelm::engine {

unsigned int systemMonitorDpi(void *) { return 0; }

} // namespace kelm::engine

#endif
