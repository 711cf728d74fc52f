/*
 * Ties one native top-level window to each object and routes its messages back there. openWindow
 * hands the object to CreateWindowExW, windowProcedure stores it in the window's user data at
 * WM_NCCREATE, and later messages go to handleMessage. A close by the user (WM_DESTROY) and one by
 * the program both run through releaseWindow. All objects share one window class, registered by
 * the first openWindow and dropped once the live count is zero.
 */
#include "win32window.h"

#include "engine/kelmengine.h"
#include "titlebartheme.h"

namespace kelm::host {

const wchar_t *const hostWindowClassName = L"KELM_PRO_HOST_WINDOW";

namespace {

constexpr int programIconId = 101;

int g_liveWindowCount = 0;

// Whether the window class is registered; lives from its first use to the end of the process.
struct WindowClassRegistrar {
    bool registered = false;

    void ensureRegistered(WNDPROC procedure)
    {
        if (registered)
            return;
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(programIconId));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = hostWindowClassName;
        // A failed registration shows up as a failed creation.
        RegisterClassW(&windowClass);
        registered = true;
    }

    void unregister()
    {
        UnregisterClassW(hostWindowClassName, nullptr);
        registered = false;
    }
};

WindowClassRegistrar &classRegistrar()
{
    static WindowClassRegistrar registrar;
    return registrar;
}

// Non-client areas scale with the DPI where User32 offers it (Windows 10 1607 and later).
void enableNonClientDpiScaling(HWND window)
{
    // Looked up at run time, so the program still starts on a Windows whose User32 lacks the
    // function.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableFn = BOOL(WINAPI *)(HWND);
    if (auto enable = reinterpret_cast<EnableFn>(
            reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    FreeLibrary(user32);
}

} // namespace

RECT scaleToDpi(LogicalPoint origin, LogicalSize size, unsigned int dpi)
{
    const double scale = dpi / 96.0;
    RECT rect;
    rect.left = static_cast<LONG>(origin.x * scale);
    rect.top = static_cast<LONG>(origin.y * scale);
    // The scaled size is added to the truncated origin, so the pixel size does not depend on the
    // position. At 144 dpi (scale 1.5), x = 1 and width = 1 give left 1 and right 2; scaling the
    // far edge itself would give 3.
    rect.right = rect.left + static_cast<LONG>(size.width * scale);
    rect.bottom = rect.top + static_cast<LONG>(size.height * scale);
    return rect;
}

Win32Window::Win32Window()
{
    ++g_liveWindowCount;
}

Win32Window::~Win32Window()
{
    // Counted down before the release, so that the last object finds zero there and unregisters
    // the class. Virtual calls from here no longer reach a derived class: one that needs its
    // onWindowDestroyed must call releaseWindow in its own destructor.
    --g_liveWindowCount;
    releaseWindow();
}

int Win32Window::liveWindowCount()
{
    return g_liveWindowCount;
}

bool Win32Window::windowClassRegistered()
{
    return classRegistrar().registered;
}

bool Win32Window::openWindow(const std::wstring &title, LogicalPoint origin, LogicalSize size)
{
    releaseWindow();

    classRegistrar().ensureRegistered(&Win32Window::windowProcedure);

    const POINT point{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    const RECT rect = scaleToDpi(origin, size, kelmEngineMonitorDpi(monitor));

    // m_window is set during this call, by WM_NCCREATE, so handleMessage can already run before
    // the handle is returned.
    HWND window = CreateWindowExW(0, hostWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applyTitleBarTheme(window);
    return onWindowCreated();
}

void Win32Window::releaseWindow()
{
    // Runs on each release, even with no window open (openWindow starts with one), so an override
    // must bear repeated calls.
    onWindowDestroyed();
    if (m_window) {
        // Whatever arrives while the window goes (WM_DESTROY among it) must not reach this
        // object: it may be half destroyed already, and this is no close by the user.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        HWND window = m_window;
        m_window = nullptr;
        m_child = nullptr;
        DestroyWindow(window);
    }
    if (g_liveWindowCount == 0 && classRegistrar().registered)
        classRegistrar().unregister();
}

bool Win32Window::revealWindow()
{
    // ShowWindow tells whether the window was visible before: the first call on a hidden window
    // returns false.
    return ShowWindow(m_window, SW_SHOWNORMAL) != 0;
}

void Win32Window::adoptChildWindow(HWND child)
{
    m_child = child;
    // Parent first: MoveWindow takes a child's coordinates relative to its parent's client area.
    SetParent(child, m_window);
    const RECT rect = clientRect();
    MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    SetFocus(child);
}

RECT Win32Window::clientRect() const
{
    RECT rect{};
    GetClientRect(m_window, &rect);
    return rect;
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Null before WM_NCCREATE (WM_GETMINMAXINFO comes earlier) and again once releaseWindow has
    // cleared it; such messages get the default handling.
    if (auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // The system destroys the child with us.
        m_window = nullptr;
        m_child = nullptr;
        // With the handle already null this runs the hook but skips DestroyWindow, as the window
        // is going down anyway. This object still counts as live, so the class stays registered.
        releaseWindow();
        if (m_endLoopOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (m_child) {
            const RECT rect = clientRect();
            MoveWindow(m_child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_child)
            SetFocus(m_child);
        return 0;
    case WM_DPICHANGED: {
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        // The new size brings a WM_SIZE, which fits the child.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(window);
        return 0;
    }
    // The window at hand, not the stored handle: after WM_DESTROY that one is gone.
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace kelm::host
