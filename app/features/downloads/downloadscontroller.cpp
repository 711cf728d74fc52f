/*
 * Pops the downloads route on close; back takes the same path, and other actions are reported as
 * unhandled.
 */
#include "features/downloads/downloadscontroller.h"

#include "core/input/appaction.h"
#include "core/navigation/navigator.h"

namespace kelm {

void DownloadsController::close()
{
    navigator().pop();
}

bool DownloadsController::handleAction(int action)
{
    if (action != int(AppAction::back))
        return false;
    close();
    return true;
}

} // namespace kelm
