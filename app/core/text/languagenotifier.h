#pragma once

#include "core/settings/settings.h"
#include "core/state/statecontainer.h"

#include <QString>
#include <QStringList>

namespace kelm {

// The current UI language code ("fr", "en", "es", "ar", "zh"), stored under app_language.
class LanguageNotifier : public StateHolder<QString> {
public:
    // Starts as "fr". Without an open settingsBox the language lives in memory only.
    explicit LanguageNotifier(Settings settings);

    // Makes the stored app_language (default "fr") the current code.
    void loadLanguage();
    // Starts the write of app_language, then publishes the code.
    void setLanguage(const QString &code);

    QString translate(const QString &key, const QStringList &args = {}) const;

private:
    Settings m_settings;
};

// The create step of languageProvider: a notifier at "fr" over the container's settings, then
// loadLanguage.
Result<std::unique_ptr<LanguageNotifier>> createLanguageNotifier(StateContainer &container);

inline const Provider<LanguageNotifier> languageProvider{"languageProvider", createLanguageNotifier};

} // namespace kelm
