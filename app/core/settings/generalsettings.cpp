/*
 * Supplies a settings page with choice lists, current indexes and setters. Values take three
 * routes: the language goes through languageProvider, the stream timeout through SettingsNotifier,
 * and the rest through the value and store helpers of SettingsGroup. Choices cross to QML as
 * indexes and are turned back into stored values here, so reading and choosing must use the same
 * list.
 */
#include "core/settings/generalsettings.h"

#include "core/settings/settingchoices.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"

namespace kelm {

namespace K = SettingsKeys;

GeneralSettings::GeneralSettings(StateContainer *container, QObject *parent) : SettingsGroup(container, parent)
{
    // The language is held by its own provider, so it needs this watch for changed() to follow it.
    if (container)
        container->watch(languageProvider, this, [this] { Q_EMIT changed(); });
}

GeneralSettings *GeneralSettings::create(QQmlEngine *, QJSEngine *)
{
    return new GeneralSettings(StateContainer::current());
}

QVariantList GeneralSettings::languageChoices() const
{
    // The kelm:: prefix is required: inside the class the plain name finds this member, not the
    // free function.
    return choicesForQml(kelm::languageChoices());
}

int GeneralSettings::languageIndex() const
{
    // Without a container the descriptor's fallback code is used, so an index can still be worked
    // out.
    const QString code = container() ? container()->get(languageProvider).value() : K::appLanguage.fallback;
    return choiceIndex(kelm::languageChoices(), code, 0);
}

void GeneralSettings::chooseLanguage(int index)
{
    const QVariant code = choiceValueAt(kelm::languageChoices(), index);
    // An index that yields no valid value leaves the language alone. Nothing is emitted here; the
    // constructor's watch does that once the provider changes.
    if (code.isValid() && container())
        container()->get(languageProvider).setLanguage(code.toString());
}

bool GeneralSettings::autoLaunch() const
{
    return value(K::autoLaunch);
}

void GeneralSettings::setAutoLaunch(bool on)
{
    store(K::autoLaunch, on);
}

QVariantList GeneralSettings::sidebarAutohideChoices() const
{
    return choicesForQml(kelm::sidebarAutohideChoices());
}

int GeneralSettings::sidebarAutohideIndex() const
{
    return kelm::sidebarAutohideIndex(value(K::sidebarAutohideDelay));
}

void GeneralSettings::chooseSidebarAutohide(int index)
{
    // Takes the same list that sidebarAutohideChoices() gives QML, so the index refers to the
    // entry the user saw.
    storeChoice(K::sidebarAutohideDelay, kelm::sidebarAutohideChoices(), index);
}

int GeneralSettings::streamTimeout() const
{
    const SettingsNotifier *s = state();
    // Read from the notifier's state rather than the box, matching the setter below; the key's
    // fallback stands in when there is no notifier.
    return int(s ? s->value().streamTimeout : K::streamTimeout.fallback);
}

void GeneralSettings::setStreamTimeout(int seconds)
{
    // Goes through the notifier so its state changes along with the setting; without one the call
    // does nothing.
    if (SettingsNotifier *s = state())
        s->setStreamTimeout(seconds);
}

QVariantList GeneralSettings::recordingFormatChoices() const
{
    return choicesForQml(kelm::recordingFormatChoices());
}

int GeneralSettings::recordingFormatIndex() const
{
    return choiceIndex(kelm::recordingFormatChoices(), recordingFormat(), -1);
}

QString GeneralSettings::recordingFormat() const
{
    return value(K::recordingFormat);
}

void GeneralSettings::chooseRecordingFormat(int index)
{
    storeChoice(K::recordingFormat, kelm::recordingFormatChoices(), index);
}

} // namespace kelm
