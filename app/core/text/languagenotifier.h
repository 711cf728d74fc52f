#pragma once

#include "core/state/statecontainer.h"
#include "core/text/settingsstorage.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kelm {

// The current UI language code ("fr", "en", "es", "ar", "zh"), stored under app_language.
class LanguageNotifier : public StateHolder<QString> {
public:
    // Starts as "fr"; `settings` may be null (the language then lives in memory only).
    explicit LanguageNotifier(std::shared_ptr<SettingsStorage> settings);

    // Makes the stored app_language (default "fr") the current code.
    void loadLanguage();
    // Starts the write of app_language, then publishes the code.
    void setLanguage(const QString &code);

    QString translate(const QString &key, const QStringList &args = {}) const;

private:
    std::shared_ptr<SettingsStorage> m_settings;
};

inline const QString kAppLanguageKey = QStringLiteral("app_language");
inline const QString kDefaultLanguage = QStringLiteral("fr");

// The create step of languageProvider: a notifier at "fr" over the container's settingsBox,
// then loadLanguage. Without an open settingsBox the language lives in memory only.
Result<std::unique_ptr<LanguageNotifier>> createLanguageNotifier(StateContainer &container);

inline const Provider<LanguageNotifier> languageProvider{"languageProvider", createLanguageNotifier};

} // namespace kelm
