// kelm_pro on Windows: prepares console output and COM, starts the engine with the module in
// the main window and runs the message loop until that window is gone.

#include "commandline.h"
#include "common/engineproject.h"
#include "common/hostpaths.h"
#include "console.h"
#include "enginehostwindow.h"

#include <objbase.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    using namespace kelm::host;

    prepareConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = makeEngineProject(executableFolder());
    project.arguments = collectEntryArguments();

    EngineHostWindow window(std::move(project));
    if (!window.openWindow(L"kelm_pro", {10, 10}, {1280, 720}))
        return 1;
    window.setEndLoopOnClose(true);

    MSG message{};
    BOOL received;
    // -1 is an error, not a message: the loop ends there too.
    while ((received = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    // The code the quit was posted with: 0 when the main window closed.
    return received == 0 ? static_cast<int>(message.wParam) : 1;
}
