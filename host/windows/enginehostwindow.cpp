#include "enginehostwindow.h"

#include "common/nativeplugins.h"

#include <utility>

namespace kelm::host {

EngineHostWindow::EngineHostWindow(EngineProject project) : m_project(std::move(project)) {}

EngineHostWindow::~EngineHostWindow()
{
    destroyController();
}

void EngineHostWindow::destroyController()
{
    // Cleared first: destroying the engine may send messages that come back here.
    if (KelmEngineController *controller = std::exchange(m_controller, nullptr))
        kelmEngineDestroyController(controller);
}

bool EngineHostWindow::onWindowCreated()
{
    if (!Win32Window::onWindowCreated())
        return false;

    const RECT rect = clientRect();
    const EngineProjectView project(m_project);
    KelmEngineController *controller =
        kelmEngineCreateController(rect.right - rect.left, rect.bottom - rect.top, project.get());
    destroyController();
    m_controller = controller;
    if (!m_controller)
        return false;
    KelmEngine *engine = kelmEngineControllerEngine(m_controller);
    KelmEngineView *view = kelmEngineControllerView(m_controller);
    if (!engine || !view)
        return false;

    registerNativePlugins(engine);
    adoptChildWindow(static_cast<HWND>(kelmEngineViewNativeWindow(view)));
    // Hidden until the engine has something to show; the forced redraw makes sure a frame
    // follows even when the first one was drawn before the callback was in place.
    kelmEngineSetNextFrameCallback(
        engine, [](void *self) { static_cast<EngineHostWindow *>(self)->revealWindow(); }, this);
    kelmEngineControllerForceRedraw(m_controller);
    return true;
}

void EngineHostWindow::onWindowDestroyed()
{
    destroyController();
}

LRESULT EngineHostWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (m_controller) {
        intptr_t result = 0;
        if (kelmEngineControllerHandleTopLevelMessage(m_controller, window, message, wparam, lparam, &result))
            return result;
    }
    if (message == WM_FONTCHANGE && m_controller)
        kelmEngineReloadSystemFonts(kelmEngineControllerEngine(m_controller));
    return Win32Window::handleMessage(window, message, wparam, lparam);
}

} // namespace kelm::host
