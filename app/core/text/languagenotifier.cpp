#include "core/text/languagenotifier.h"

#include "core/logging.h"
#include "core/settings/settingskeys.h"
#include "core/text/translate.h"

namespace kelm {

LanguageNotifier::LanguageNotifier(Settings settings)
    : StateHolder<QString>(SettingsKeys::appLanguage.fallback), m_settings(settings)
{
}

void LanguageNotifier::loadLanguage()
{
    // Lenient: a restored backup may hold anything, and an unusable value must not break every
    // screen; it reads as French. Without settingsBox the language is French too.
    publish(m_settings.value(SettingsKeys::appLanguage));
}

void LanguageNotifier::setLanguage(const QString &code)
{
    (void)m_settings.write(SettingsKeys::appLanguage, code);
    publish(code);
    qCDebug(lcCore) << "🌍 Langue de l'interface:" << code;
}

QString LanguageNotifier::translate(const QString &key, const QStringList &args) const
{
    return kelm::translate(value(), key, args);
}

Result<std::unique_ptr<LanguageNotifier>> createLanguageNotifier(StateContainer &container)
{
    auto notifier = std::make_unique<LanguageNotifier>(Settings::of(container));
    notifier->loadLanguage();
    return notifier;
}

} // namespace kelm
