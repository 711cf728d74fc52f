/*
 * Gives playback code guarded access to the current StateContainer. The settings need a container
 * whose box store is present, while UI text needs only a container whose language notifier can be
 * read.
 */
#include "playback/appstate.h"

#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"

namespace kelm {

StateContainer *openAppState()
{
    StateContainer *container = StateContainer::current();
    return container && container->boxStore() ? container : nullptr;
}

std::optional<Settings> openAppSettings()
{
    if (StateContainer *container = openAppState())
        return Settings::of(*container);
    return std::nullopt;
}

QString currentUiText(const QString &key)
{
    if (StateContainer *container = StateContainer::current())
        if (Result<LanguageNotifier *> holder = container->read(languageProvider))
            return (*holder)->translate(key);
    // Also reached when a container exists but reading its notifier fails.
    return translate(QStringLiteral("fr"), key);
}

} // namespace kelm
