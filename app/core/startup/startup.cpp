#include "core/startup/startup.h"

namespace kelm {

int runApplication(const QStringList &, const StartupHooks &)
{
    return 0;
}

} // namespace kelm
