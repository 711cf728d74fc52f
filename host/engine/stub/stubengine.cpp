// A stand-in engine for host tests on Windows. Its view is a plain child window that paints
// itself one colour, a "frame" is a posted message, and every call the host makes is written,
// one line each, to the file named by KELM_STUB_LOG. Read at each controller creation:
//   KELM_STUB_FAIL=controller|engine|view   creation fails, or yields no engine or no view
//   KELM_STUB_DPI=<n>                       the DPI of every monitor (else the system's)
//   KELM_STUB_CLAIM=<n>[,<n>...]            top-level messages the engine handles itself
//   KELM_STUB_EARLY_FRAME=1                 a frame is drawn while the controller is created
//   KELM_STUB_CLOSE_AFTER_FRAME=1           the main window is closed after the first frame

#define KELM_ENGINE_BUILDING
#include "engine/kelmengine.h"

#include "engine/monitordpi.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// WM_APP and up is reserved for an application's own messages, so no system message can be
// mistaken for a frame.
constexpr UINT frameMessage = WM_APP + 1;
constexpr wchar_t viewClassName[] = L"KELM_STUB_ENGINE_VIEW";

// On success the call returns the length without the terminator; when the buffer is too small, it
// returns the size needed. 1023 characters fit, while 1024 give n = 1025 and so the empty string,
// just like an unset variable.
std::wstring environment(const wchar_t *name)
{
    wchar_t buffer[1024];
    const DWORD n = GetEnvironmentVariableW(name, buffer, DWORD(std::size(buffer)));
    return n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : std::wstring();
}

std::string utf8(const wchar_t *text)
{
    if (!text)
        return "(none)";
    // The length -1 makes n count the terminator: "ab" gives 3, so the string gets 2 characters
    // and the second call's zero lands on the string's own terminator.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(size_t(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

void log(const std::string &line)
{
    const std::wstring path = environment(L"KELM_STUB_LOG");
    if (path.empty())
        return;
    // Opened and closed for each line, so that what was logged is in the file even if the process
    // dies next. Binary mode keeps '\n' a single byte.
    if (FILE *file = _wfopen(path.c_str(), L"ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

// Arguments are logged as hex so that empty ones and every byte stay visible.
std::string hex(const char *text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a byte above 0x7F would otherwise give a negative index: 0xC3 becomes
    // "c3". A null text ends the loop at once, like an empty one.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; ++p) {
        out += digits[*p >> 4];
        out += digits[*p & 15];
    }
    return out;
}

// Tells whether the top-level window around the view is showing, not the view itself. A view that
// is its own root has not been put into a main window yet and counts as hidden.
std::string visibility(HWND view)
{
    HWND root = GetAncestor(view, GA_ROOT);
    return root && root != view && IsWindowVisible(root) ? "visible" : "hidden";
}

// Declared ahead because the class registration needs its address, while its body needs the
// complete KelmEngineController.
LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

bool registerViewClass()
{
    // Runs once per process: registering the same class name again would fail, which a second
    // controller would take for an error.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = viewProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = viewClassName;
        return RegisterClassW(&windowClass) != 0;
    }();
    return registered;
}

} // namespace

struct KelmEngineView {
    HWND window = nullptr;
};

struct KelmPluginRegistrar {
    std::string name;
};

struct KelmEngine {
    KelmFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
    // Held by pointer so that a registrar already handed out keeps its address when the vector
    // grows.
    std::vector<std::unique_ptr<KelmPluginRegistrar>> registrars;
};

// The engine and the view are members, so the pointers the accessors return are valid exactly as
// long as the controller and are never freed on their own.
struct KelmEngineController {
    KelmEngine engine;
    KelmEngineView view;
    bool hasEngine = true;
    bool hasView = true;
    bool closeAfterFrame = false;
    std::vector<unsigned int> claimed;

    void drawFrame()
    {
        log("frame " + visibility(view.window));
        // Emptied before the call, so each callback runs for one frame only and may itself set the
        // next one without that being wiped afterwards. The visibility logged before and after
        // shows whether the callback revealed the window.
        KelmFrameCallback callback = engine.frameCallback;
        void *userData = engine.frameUserData;
        engine.frameCallback = nullptr;
        engine.frameUserData = nullptr;
        if (!callback)
            return;
        callback(userData);
        log("callback " + visibility(view.window));
        // Posted, not sent: the close is handled after this function has returned, so the
        // controller isn't destroyed while still in use here. A frame without a callback never
        // gets this far.
        if (closeAfterFrame)
            PostMessageW(GetAncestor(view.window, GA_ROOT), WM_CLOSE, 0, 0);
    }
};

namespace {

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == frameMessage) {
        // The pointer is null until creation has stored it and again once destruction has begun; a
        // frame message is then dropped.
        if (auto *controller = reinterpret_cast<KelmEngineController *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            controller->drawFrame();
        return 0;
    }
    if (message == WM_PAINT) {
        // Enough to see on a screenshot where the view lies in the main window.
        PAINTSTRUCT paint;
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        HBRUSH brush = CreateSolidBrush(RGB(0x1E, 0x90, 0xFF));
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Base 0 accepts decimal and 0x notation: "0x10,26" gives 16 and 26. Parsing stops at the first
// item that is no number but keeps those before it, so "5,x,7" gives just 5.
std::vector<unsigned int> numbers(const std::wstring &list)
{
    std::vector<unsigned int> out;
    const wchar_t *p = list.c_str();
    while (*p) {
        wchar_t *end = nullptr;
        const unsigned long value = std::wcstoul(p, &end, 0);
        if (end == p)
            break;
        out.push_back(unsigned(value));
        p = *end == L',' ? end + 1 : end;
    }
    return out;
}

} // namespace

extern "C" {

KelmEngineController *kelmEngineCreateController(int width, int height, const KelmEngineProject *project)
{
    log("create " + std::to_string(width) + "x" + std::to_string(height));
    if (project) {
        log("module " + utf8(project->modulePath));
        log("assets " + utf8(project->assetsPath));
        log("icu " + utf8(project->icuDataPath));
        log(std::string("entry ") + (project->entryPoint ? project->entryPoint : "(default)"));
        log("arguments " + std::to_string(project->argumentCount));
        for (int i = 0; i < project->argumentCount; ++i)
            log("argument [" + hex(project->arguments[i]) + "]");
    }
    const std::wstring fail = environment(L"KELM_STUB_FAIL");
    // Only "controller" fails here. With "engine" or "view" the caller still gets a controller,
    // which it must destroy, and the matching accessor returns null.
    if (!project || fail == L"controller" || !registerViewClass()) {
        log("create failed");
        return nullptr;
    }

    auto controller = std::make_unique<KelmEngineController>();
    controller->hasEngine = fail != L"engine";
    controller->hasView = fail != L"view";
    controller->closeAfterFrame = environment(L"KELM_STUB_CLOSE_AFTER_FRAME") == L"1";
    controller->claimed = numbers(environment(L"KELM_STUB_CLAIM"));
    // A child window needs a parent and the main window isn't known here, so the view starts under
    // the message-only one, off screen, until the host adopts it.
    controller->view.window = CreateWindowExW(0, viewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                              HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!controller->view.window) {
        log("create failed");
        return nullptr;
    }
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller.get()));
    // No callback can be set before the controller is returned, so this frame is logged and
    // reaches nobody; the host has to force another.
    if (environment(L"KELM_STUB_EARLY_FRAME") == L"1")
        controller->drawFrame();
    return controller.release();
}

void kelmEngineDestroyController(KelmEngineController *controller)
{
    if (!controller)
        return;
    log("destroy");
    // The view may already be gone, destroyed along with its parent window. Otherwise its pointer
    // is cleared first, so that messages sent during DestroyWindow can't reach the controller.
    if (IsWindow(controller->view.window)) {
        SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, 0);
        DestroyWindow(controller->view.window);
    }
    delete controller;
}

KelmEngine *kelmEngineControllerEngine(KelmEngineController *controller)
{
    return controller && controller->hasEngine ? &controller->engine : nullptr;
}

KelmEngineView *kelmEngineControllerView(KelmEngineController *controller)
{
    return controller && controller->hasView ? &controller->view : nullptr;
}

void *kelmEngineViewNativeWindow(KelmEngineView *view)
{
    return view ? view->window : nullptr;
}

int kelmEngineControllerHandleTopLevelMessage(KelmEngineController *controller, void *, unsigned int message,
                                              uintptr_t, intptr_t, intptr_t *result)
{
    if (!controller)
        return 0;
    // The result is written only for a claimed message; on a return of 0 the host carries on with
    // its own handling.
    for (unsigned int claimed : controller->claimed) {
        if (claimed == message) {
            log("claimed " + std::to_string(message));
            *result = 0;
            return 1;
        }
    }
    return 0;
}

void kelmEngineControllerForceRedraw(KelmEngineController *controller)
{
    if (controller)
        PostMessageW(controller->view.window, frameMessage, 0, 0);
}

void kelmEngineReloadSystemFonts(KelmEngine *)
{
    log("fonts");
}

void kelmEngineSetNextFrameCallback(KelmEngine *engine, KelmFrameCallback callback, void *userData)
{
    if (!engine)
        return;
    // There is one slot: a new callback replaces a waiting one, and null cancels it.
    engine->frameCallback = callback;
    engine->frameUserData = callback ? userData : nullptr;
}

KelmPluginRegistrar *kelmEngineGetPluginRegistrar(KelmEngine *engine, const char *pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    log(std::string("registrar ") + pluginName);
    // Each call adds a registrar, also for a name asked for before; the engine owns them all.
    engine->registrars.push_back(std::make_unique<KelmPluginRegistrar>());
    engine->registrars.back()->name = pluginName;
    return engine->registrars.back().get();
}

void kelmPluginRegistrarActivate(KelmPluginRegistrar *registrar)
{
    if (registrar)
        log("plugin " + registrar->name);
}

unsigned int kelmEngineMonitorDpi(void *monitor)
{
    const std::wstring configured = environment(L"KELM_STUB_DPI");
    if (!configured.empty())
        return unsigned(std::wcstoul(configured.c_str(), nullptr, 10));
    const unsigned int dpi = kelm::engine::systemMonitorDpi(monitor);
    // 96 is the DPI of 100 % scaling, used when the system lookup yields 0.
    return dpi ? dpi : 96;
}

void kelmEngineResyncOutputStreams(void)
{
    log("resync");
}

int kelmEngineHasEnded(KelmEngine *, int *)
{
    // The stub's end is its main window closing, which ends the host's loop directly.
    log("has-ended");
    return 0;
}

int kelmEngineRun(KelmEngine *)
{
    log("run");
    return 0;
}

} // extern "C"
