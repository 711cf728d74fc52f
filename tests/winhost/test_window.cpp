// The main window with the stub engine in this process: hidden until the first frame, the
// engine's view as its only child, the engine first on every message, DPI and title bar.

#include "common/engineproject.h"
#include "common/nativeplugins.h"
#include "enginehostwindow.h"
#include "harness.h"
#include "support.h"
#include "titlebartheme.h"
#include "win32window.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

using namespace kelm::host;

namespace {

// Opens the main window as most of the tests need it, or returns null when that fails. The
// StubEngine has to be made first, since its settings are read from the environment. Position and
// size are meant for 96 dpi; scaleToDpi shows what becomes of them elsewhere.
std::unique_ptr<EngineHostWindow> openMainWindow()
{
    auto window = std::make_unique<EngineHostWindow>(makeEngineProject(hosttest::programFolder()));
    if (!window->openWindow(L"kelm_pro", {10, 10}, {1280, 720}))
        return nullptr;
    return window;
}

bool visible(const Win32Window &window)
{
    return IsWindowVisible(window.nativeHandle()) != FALSE;
}

RECT windowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// As text, two rectangles can be compared and printed by CHECK_EQ: {15, 15, 1935, 1095} becomes
// "(15, 15) 1920 x 1080".
std::string show(const RECT &r)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%ld, %ld) %ld x %ld", long(r.left), long(r.top), long(r.right - r.left),
                  long(r.bottom - r.top));
    return text;
}

// A window without an engine, to see what the base class does on its own.
class PlainWindow : public Win32Window {};

// Takes the quit message out of the queue when there is one, so a second call answers for a new
// quit and not for the same one.
bool quitPosted()
{
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

bool classRegistered()
{
    WNDCLASSW info;
    return GetClassInfoW(GetModuleHandleW(nullptr), hostWindowClassName, &info) != FALSE;
}

} // namespace

HOST_TEST(dpi, windowRectangleScalesWithTheMonitor)
{
    // Position and size are both multiplied by dpi / 96: at 120 dpi, 1280 becomes 1600 and 10
    // becomes 12.5, cut to 12.
    const struct {
        unsigned int dpi;
        RECT expected;
    } rows[] = {
        {96, {10, 10, 10 + 1280, 10 + 720}},
        {120, {12, 12, 12 + 1600, 12 + 900}},
        {144, {15, 15, 15 + 1920, 15 + 1080}},
        {168, {17, 17, 17 + 2240, 17 + 1260}}, // 17.5 truncated
        {72, {7, 7, 7 + 960, 7 + 540}},         // 7.5 truncated
    };
    for (const auto &row : rows) {
        hosttest::Note note("dpi " + std::to_string(row.dpi));
        const RECT rect = scaleToDpi({10, 10}, {1280, 720}, row.dpi);
        CHECK_EQ(show(rect), show(row.expected));
    }
}

HOST_TEST(dpi, theWindowIsCreatedAtTheEnginesDpi)
{
    // The same figures as in the table above, now on a real window: at 144 dpi the right edge is
    // 15 + 1920 = 1935 and the lower one 15 + 1080 = 1095.
    for (const auto &[dpi, expected] : {std::pair{L"144", RECT{15, 15, 1935, 1095}},
                                        std::pair{L"120", RECT{12, 12, 1612, 912}}}) {
        hosttest::StubEngine stub({{L"KELM_STUB_DPI", dpi}});
        auto window = openMainWindow();
        REQUIRE(window);
        CHECK_EQ(show(windowRect(window->nativeHandle())), show(expected));
    }
}

HOST_TEST(dpi, theSuggestedRectangleIsAppliedUnlessTheEngineTakesTheMessage)
{
    {
        hosttest::StubEngine stub;
        auto window = openMainWindow();
        REQUIRE(window);
        RECT suggested{40, 50, 40 + 1920, 50 + 1080};
        // SendMessageW returns after the window has handled the message, so the new rectangle can
        // be read at once. The suggestion is passed by address and has to live that long.
        SendMessageW(window->nativeHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        CHECK_EQ(show(windowRect(window->nativeHandle())), show(suggested));
    }
    {
        // The stub now claims this message as handled, and the window's own resizing must stay
        // out: the rectangle is the one from before.
        hosttest::StubEngine stub({{L"KELM_STUB_CLAIM", std::to_wstring(WM_DPICHANGED)}});
        auto window = openMainWindow();
        REQUIRE(window);
        const RECT before = windowRect(window->nativeHandle());
        RECT suggested{40, 50, 40 + 1920, 50 + 1080};
        SendMessageW(window->nativeHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        CHECK_EQ(show(windowRect(window->nativeHandle())), show(before));
        CHECK(stub.logged("claimed " + std::to_string(WM_DPICHANGED)));
    }
}

HOST_TEST(window, hiddenUntilTheEnginesFirstFrame)
{
    for (const bool earlyFrame : {false, true}) {
        hosttest::Note note(earlyFrame ? "a frame drawn before the callback was set" : "no early frame");
        hosttest::StubEngine stub({{L"KELM_STUB_EARLY_FRAME", earlyFrame ? L"1" : L"0"}});
        auto window = openMainWindow();
        REQUIRE(window);
        // No message has been pumped yet, so this shows that opening alone doesn't make the window
        // visible.
        CHECK(!visible(*window));
        CHECK(!stub.logged("callback visible"));
        CHECK(hosttest::pumpUntil([&] { return visible(*window); }));
        // The frame that showed the window was drawn while it was still hidden.
        const int frame = stub.position("frame hidden");
        const int callback = stub.position("callback visible");
        CHECK(frame >= 0);
        CHECK(callback > frame);
        const std::vector<std::string> log = stub.log();
        // An early frame can't call back, so the window would stay hidden if no other were drawn.
        // Hence two hidden frames in that case: the early one and the one that shows the window.
        CHECK_EQ(int(std::count(log.begin(), log.end(), std::string("frame hidden"))), earlyFrame ? 2 : 1);
    }
}

HOST_TEST(window, theEnginesViewIsTheOnlyChildAndFollowsTheSize)
{
    hosttest::StubEngine stub;
    auto window = openMainWindow();
    REQUIRE(window);
    HWND view = window->childHandle();
    REQUIRE(view);
    CHECK(GetParent(view) == window->nativeHandle());
    // No sibling on either side, so the view is the only child.
    CHECK(GetWindow(view, GW_HWNDNEXT) == nullptr && GetWindow(view, GW_HWNDPREV) == nullptr);

    RECT client{}, child{};
    GetClientRect(window->nativeHandle(), &client);
    GetClientRect(view, &child);
    CHECK_EQ(show(child), show(client));
    // A client rectangle starts at 0, 0, so right and bottom are its width and height. The view
    // was made at its final size, not resized afterwards.
    CHECK(stub.logged("create " + std::to_string(client.right) + "x" + std::to_string(client.bottom)));

    // The size message is sent during this call, so the view has to fit again without any pumping.
    SetWindowPos(window->nativeHandle(), nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    GetClientRect(window->nativeHandle(), &client);
    GetClientRect(view, &child);
    CHECK_EQ(show(child), show(client));
}

HOST_TEST(window, fontChangesReachTheEngine)
{
    hosttest::StubEngine stub;
    auto window = openMainWindow();
    REQUIRE(window);
    // Checked first, so that the line found afterwards comes from the message and not from the
    // start.
    CHECK(!stub.logged("fonts"));
    SendMessageW(window->nativeHandle(), WM_FONTCHANGE, 0, 0);
    CHECK(stub.logged("fonts"));
}

HOST_TEST(window, aFailingEngineLeavesTheWindowHiddenAndOpenFails)
{
    for (const wchar_t *failure : {L"controller", L"engine", L"view"}) {
        hosttest::Note note(hosttest::show(std::wstring(failure)));
        hosttest::StubEngine stub({{L"KELM_STUB_FAIL", failure}});
        // Made here and not through openMainWindow, which would drop the object on failure, while
        // its window is still to be looked at.
        EngineHostWindow window(makeEngineProject(hosttest::programFolder()));
        CHECK(!window.openWindow(L"kelm_pro", {10, 10}, {1280, 720}));
        // The condition never holds, so this pumps for the full 200 ms and gives a late frame the
        // chance to show the window wrongly.
        hosttest::pumpUntil([] { return false; }, 200);
        CHECK(!IsWindowVisible(window.nativeHandle()));
        CHECK(!stub.logged("callback visible"));
    }
}

HOST_TEST(window, closingTheWindowEndsTheLoopAndTheClassOutlivesIt)
{
    hosttest::StubEngine stub;
    // A quit left over from an earlier test would be taken for this one's.
    while (quitPosted()) {
    }
    {
        auto window = openMainWindow();
        REQUIRE(window);
        window->setEndLoopOnClose(true);
        HWND native = window->nativeHandle();
        DestroyWindow(native); // as the close box does, through DefWindowProc
        CHECK(quitPosted());
        // The object has to forget the handle once its window is gone, or it would go on using a
        // dead one.
        CHECK(window->nativeHandle() == nullptr);
        CHECK(stub.logged("destroy"));
        // The object lives on, so does its class.
        CHECK(classRegistered());
    }
    // The class goes with the last live object, so a window leaked by an earlier test would show
    // up here and in the count.
    CHECK(!classRegistered());
    CHECK_EQ(Win32Window::liveWindowCount(), 0);
}

HOST_TEST(window, destroyingTheObjectNeitherEndsTheLoopNorCallsBack)
{
    hosttest::StubEngine stub;
    while (quitPosted()) {
    }
    HWND native = nullptr;
    {
        auto window = openMainWindow();
        REQUIRE(window);
        window->setEndLoopOnClose(true);
        // Kept outside the block, since the object can't be asked for its handle once it's gone.
        native = window->nativeHandle();
    }
    // The native window went with the object, without a WM_DESTROY that would have posted a
    // quit on behalf of an object already half destroyed.
    CHECK(!IsWindow(native));
    CHECK(!quitPosted());
    CHECK(stub.logged("destroy"));
    CHECK(!classRegistered());

    // The same for the base class alone, and for a second window opened by one object.
    PlainWindow plain;
    plain.setEndLoopOnClose(true);
    REQUIRE(plain.openWindow(L"first", {0, 0}, {100, 100}));
    HWND first = plain.nativeHandle();
    // Opening again replaces the first window. That destroys a window while setEndLoopOnClose is
    // on, and still no quit may be posted.
    REQUIRE(plain.openWindow(L"second", {0, 0}, {100, 100}));
    CHECK(!IsWindow(first));
    CHECK(IsWindow(plain.nativeHandle()));
    CHECK(!quitPosted());
}

HOST_TEST(plugins, theEightPluginsRegisterInTheirOrder)
{
    hosttest::StubEngine stub;
    auto window = openMainWindow();
    REQUIRE(window);
    const std::vector<std::string> expected = {
        "SecureStoragePlugin",   "MediaEngineLibrariesPlugin", "MediaEngineVideoOutputPlugin",
        "PermissionHandlerPlugin", "ScreenInformationPlugin",  "UrlLauncherPlugin",
        "SystemVolumePlugin",    "WindowManagerPlugin",
    };
    std::vector<std::string> registered, activated;
    for (const std::string &line : stub.log()) {
        // rfind with position 0 tests for a prefix only. The cut-off lengths, 10 and 7, are those
        // of "registrar " and "plugin ".
        if (line.rfind("registrar ", 0) == 0)
            registered.push_back(line.substr(10));
        if (line.rfind("plugin ", 0) == 0)
            activated.push_back(line.substr(7));
    }
    CHECK_EQ(registered, expected);
    CHECK_EQ(activated, expected);
    // Every plugin is in before the view is shown.
    CHECK(hosttest::pumpUntil([&] { return stub.logged("callback visible"); }));
    // WindowManagerPlugin is the last of the checked order, so if it comes before the first frame,
    // all the others do too.
    CHECK(stub.position("plugin WindowManagerPlugin") < stub.position("frame hidden"));
}

namespace {

// Global because the replaced setter is a plain function pointer, which can't carry a list of its
// own.
std::vector<std::pair<HWND, BOOL>> g_titleBarCalls;

HRESULT recordTitleBar(HWND window, BOOL dark)
{
    g_titleBarCalls.emplace_back(window, dark);
    return S_OK;
}

const wchar_t personalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Writes the user's real theme setting. No value deletes it, whatever asText says; with asText the
// number is ignored and the text "0" is written, two wide characters with its end, to get a value
// of the wrong type.
void setAppsUseLightTheme(std::optional<DWORD> value, bool asText = false)
{
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, personalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (!value)
        RegDeleteValueW(key, L"AppsUseLightTheme");
    else if (asText)
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE *>(L"0"), 2 * sizeof(wchar_t));
    else
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&*value), sizeof(DWORD));
    RegCloseKey(key);
}

} // namespace

HOST_TEST(window, titleBarFollowsTheAppThemeLive)
{
    const std::optional<DWORD> saved = readAppsUseLightTheme();
    // Replaced before the window opens, since opening it already sets the title bar once.
    const TitleBarModeSetter previous = replaceTitleBarModeSetter(&recordTitleBar);
    g_titleBarCalls.clear();
    hosttest::StubEngine stub;

    setAppsUseLightTheme(0);
    auto window = openMainWindow();
    REQUIRE(window);
    HWND native = window->nativeHandle();
    REQUIRE(g_titleBarCalls.size() == 1);
    CHECK(g_titleBarCalls[0].first == native);
    // 0 in AppsUseLightTheme means dark apps, hence TRUE for a dark title bar.
    CHECK_EQ(g_titleBarCalls[0].second, TRUE);

    // The user switches to the light theme while the program runs.
    setAppsUseLightTheme(1);
    SendMessageW(native, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    REQUIRE(g_titleBarCalls.size() == 2);
    CHECK_EQ(g_titleBarCalls[1].second, FALSE);

    // Missing, or not a DWORD: the title bar is left as it is.
    for (const bool asText : {false, true}) {
        hosttest::Note note(asText ? "a text value" : "no value");
        setAppsUseLightTheme(asText ? std::optional<DWORD>(0) : std::nullopt, asText);
        SendMessageW(native, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        // Still the two calls from above: a setting that can't be read must not be taken for light
        // or dark.
        CHECK_EQ(g_titleBarCalls.size(), size_t(2));
    }

    // The window goes while the recorder is still in place; then the setter and the user's own
    // setting come back. If there was no value before, saved is empty and the value is deleted
    // again.
    window.reset();
    replaceTitleBarModeSetter(previous);
    setAppsUseLightTheme(saved);
}
