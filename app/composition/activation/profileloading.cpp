#include "composition/activation/profileloading.h"

#include <QQmlEngine>

namespace kelm {

ProfileLoading &ProfileLoading::instance()
{
    static ProfileLoading *loading = new ProfileLoading(nullptr); // lives as long as the process
    return *loading;
}

ProfileLoading *ProfileLoading::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ProfileLoading::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

} // namespace kelm
