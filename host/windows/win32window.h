#pragma once

#include <windows.h>

#include <string>

namespace kelm::host {

// Positions and sizes in 96-dpi units.
struct LogicalPoint {
    int x = 0;
    int y = 0;
};
struct LogicalSize {
    int width = 0;
    int height = 0;
};

// The window rectangle in pixels on a monitor of the given DPI: each coordinate times
// dpi / 96, truncated toward zero.
RECT scaleToDpi(LogicalPoint origin, LogicalSize size, unsigned int dpi);

// The name the host's window class is registered under.
extern const wchar_t *const hostWindowClassName;

// A DPI-aware top-level window with one child content window and a title bar that follows
// the user's light or dark app theme. Created hidden.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the native window (hidden) on the monitor nearest to origin, scaled to its DPI.
    bool openWindow(const std::wstring &title, LogicalPoint origin, LogicalSize size);
    // Destroys the native window, if any; the class goes with the last window object.
    void releaseWindow();
    bool revealWindow();
    void adoptChildWindow(HWND child);
    void setEndLoopOnClose(bool endLoop) { m_endLoopOnClose = endLoop; }
    RECT clientRect() const;

    HWND nativeHandle() const { return m_window; }
    HWND childHandle() const { return m_child; }

    static int liveWindowCount();
    static bool windowClassRegistered();

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroyed() {}

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    bool m_endLoopOnClose = false;
    HWND m_window = nullptr;
    HWND m_child = nullptr;
};

} // namespace kelm::host
