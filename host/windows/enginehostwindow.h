#pragma once

#include "common/engineproject.h"
#include "engine/kelmengine.h"
#include "win32window.h"

namespace kelm::host {

// The main window: hosts the engine's view as its only child, registers the native plugins,
// shows itself once the engine has drawn its first frame and lets the engine handle each of
// its messages first.
class EngineHostWindow : public Win32Window {
public:
    explicit EngineHostWindow(EngineProject project);
    ~EngineHostWindow() override;

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool onWindowCreated() override;
    void onWindowDestroyed() override;

private:
    void destroyController();

    EngineProject m_project;
    KelmEngineController *m_controller = nullptr;
};

} // namespace kelm::host
