/*
 * Answers verify and launch with Unsupported, and supported with false, on systems other than
 * Windows, without looking at the path or the expected values.
 */
#include "features/update/installerplatform.h"

#if !defined(_WIN32)

namespace kelm::installer {

namespace {

Report unsupported()
{
    return {Outcome::Unsupported, "les installateurs de mise à jour ne s'exécutent que sous Windows"};
}

} // namespace

bool supported()
{
    return false;
}

Report verify(const std::filesystem::path &, const Expected &)
{
    return unsupported();
}

Report launch(const std::filesystem::path &, const Expected &)
{
    return unsupported();
}

} // namespace kelm::installer

#endif
