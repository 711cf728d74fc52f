#include "core/text/texts.h"

#include "core/logging.h"
#include "core/state/statecontainer.h"
#include "core/settings/settingskeys.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "core/text/uitexts.h"

namespace kelm {

Texts::Texts(StateContainer *container, QObject *parent) : QObject(parent), m_container(container)
{
    if (m_container) {
        // Watching through the container survives a refresh of the provider.
        m_container->watch(languageProvider, this, [this] { syncFromNotifier(); });
        m_language = m_container->get(languageProvider).value();
    } else {
        qCWarning(lcCore) << "⚠️ Textes sans conteneur d'état: la langue ne sera pas enregistrée";
        m_language = SettingsKeys::appLanguage.fallback;
    }
}

Texts::~Texts() = default;

Texts *Texts::create(QQmlEngine *, QJSEngine *)
{
    return new Texts(StateContainer::current());
}

void Texts::syncFromNotifier()
{
    if (m_container)
        applyLanguage(m_container->get(languageProvider).value());
}

void Texts::applyLanguage(const QString &code)
{
    if (code == m_language)
        return;
    m_language = code;
    Q_EMIT languageChanged();
}

void Texts::setLanguage(const QString &code)
{
    if (m_container)
        m_container->get(languageProvider).setLanguage(code); // notifies syncFromNotifier
    else
        applyLanguage(code);
}

QStringList Texts::languages() const
{
    return uiTextLanguages();
}

void Texts::dependOnLanguage() const
{
    // A binding that calls tr() only re-evaluates on the notify signals of properties it read
    // through the engine; a C++ call reads none. Reading `language` through the engine here,
    // while the binding evaluates, makes the binding depend on it.
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return;
    engine->toScriptValue(const_cast<Texts *>(this)).property(QStringLiteral("language"));
}

QString Texts::tr(const QString &key, const QVariantList &args) const
{
    dependOnLanguage();
    return translate(m_language, key, args);
}

QString Texts::languageLabel(const QString &code) const
{
    return uiLanguageLabel(code);
}

} // namespace kelm
