#include "core/text/languagenotifier.h"

#include "core/box/boxstore.h"
#include "core/logging.h"
#include "core/text/boxsettingsstorage.h"
#include "core/text/translate.h"
#include "core/settings/settingsnotifier.h"

namespace kelm {

LanguageNotifier::LanguageNotifier(std::shared_ptr<SettingsStorage> settings)
    : StateHolder<QString>(kDefaultLanguage), m_settings(std::move(settings))
{
}

void LanguageNotifier::loadLanguage()
{
    if (!m_settings)
        return;
    const BoxValue stored = m_settings->get(kAppLanguageKey, BoxValue(kDefaultLanguage));
    if (!stored.isText()) {
        // A restored backup may hold anything; an unusable value must not break every screen.
        qCWarning(lcCore) << "⚠️ app_language illisible, français utilisé";
        publish(kDefaultLanguage);
        return;
    }
    publish(stored.toText());
}

void LanguageNotifier::setLanguage(const QString &code)
{
    if (m_settings)
        m_settings->put(kAppLanguageKey, BoxValue(code));
    else
        qCWarning(lcCore) << "⚠️ Langue non enregistrée (réglages indisponibles):" << code;
    publish(code);
    qCDebug(lcCore) << "🌍 Langue de l'interface:" << code;
}

QString LanguageNotifier::translate(const QString &key, const QStringList &args) const
{
    return kelm::translate(value(), key, args);
}

Result<std::unique_ptr<LanguageNotifier>> createLanguageNotifier(StateContainer &container)
{
    std::shared_ptr<SettingsStorage> settings;
    if (Result<Box *> box = settingsBox(container))
        settings = std::make_shared<BoxSettingsStorage>(box.value());
    if (!settings)
        qCWarning(lcCore) << "⚠️ settingsBox indisponible: la langue ne sera pas enregistrée";
    auto notifier = std::make_unique<LanguageNotifier>(std::move(settings));
    notifier->loadLanguage();
    return notifier;
}

} // namespace kelm
