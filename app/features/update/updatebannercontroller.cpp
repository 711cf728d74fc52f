/*
 * Works out what the banner shows from the update check's current state at each call, keeping only
 * the dismissed flag itself. A watch on updateCheckProvider emits changed so that bindings read
 * the values again, and dismissing emits the same signal.
 */
#include "features/update/updatebannercontroller.h"

#include "features/update/updatechecknotifier.h"

namespace kelm {

namespace {

// The pointer leads into the notifier's own state, so callers use it at once and don't keep it
// past the next publish. It is null while a check is loading, which hides the banner meanwhile.
const UpdateInfo *currentInfo(StateContainer *container)
{
    if (!container)
        return nullptr;
    Result<UpdateCheckNotifier *> notifier = container->read(updateCheckProvider);
    if (!notifier)
        return nullptr;
    const UpdateCheckState &state = (*notifier)->value();
    return !state.loading && state.info ? &*state.info : nullptr;
}

} // namespace

UpdateBannerController::UpdateBannerController(QObject *parent)
    : UpdateBannerController(StateContainer::current(), parent)
{
}

UpdateBannerController::UpdateBannerController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    // Without a container the getters answer as if no release had been found.
    if (m_container)
        m_container->watch(updateCheckProvider, this, [this] { Q_EMIT changed(); });
}

bool UpdateBannerController::shown() const
{
    return !m_dismissed && currentInfo(m_container);
}

QString UpdateBannerController::version() const
{
    const UpdateInfo *info = currentInfo(m_container);
    return info ? info->version : QString();
}

QString UpdateBannerController::notes() const
{
    const UpdateInfo *info = currentInfo(m_container);
    return info ? info->notes : QString();
}

QString UpdateBannerController::notesPreview() const
{
    // "a\nb" comes back whole, while "a\nb\nc" becomes "a\nb…".
    const QStringList lines = notes().split(QLatin1Char('\n'));
    if (lines.size() <= 2)
        return notes();
    return lines[0] + QLatin1Char('\n') + lines[1] + QStringLiteral("…");
}

bool UpdateBannerController::mandatory() const
{
    const UpdateInfo *info = currentInfo(m_container);
    return info && info->mandatory;
}

void UpdateBannerController::markDismissed()
{
    if (m_dismissed || mandatory())
        return;
    m_dismissed = true;
    Q_EMIT changed();
}

} // namespace kelm
