/*
 * Serves the QML player settings over two routes. The guide opacity, catch-up format and
 * interpolation mode are set through the SettingsNotifier, while the remaining settings are stored
 * straight in settingsBox under their keys. Drop-downs pass positions: the shared entry lists turn
 * a stored value into an index and a chosen index back into the value to store. Entry order
 * therefore matters to both directions.
 */
#include "core/settings/playersettings.h"

#include "core/settings/settingchoices.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"

namespace kelm {

namespace K = SettingsKeys;

PlayerSettings::PlayerSettings(StateContainer *container, QObject *parent) : SettingsGroup(container, parent) {}

PlayerSettings *PlayerSettings::create(QQmlEngine *, QJSEngine *)
{
    // Made without a parent, because the QML engine takes ownership of the singleton that its
    // create function returns.
    return new PlayerSettings(StateContainer::current());
}

double PlayerSettings::epgOpacity() const
{
    const SettingsNotifier *s = state();
    return s ? s->value().epgOpacity : K::epgOpacity.fallback;
}

void PlayerSettings::setEpgOpacity(double opacity)
{
    // Without a state holder the change is dropped, not written to the box alone, where the
    // published state would miss it.
    if (SettingsNotifier *s = state())
        s->setEpgOpacity(opacity);
}

QString PlayerSettings::epgOpacityText() const
{
    return opacityPercentText(epgOpacity());
}

QVariantList PlayerSettings::controlsHideChoices() const
{
    return choicesForQml(kelm::controlsHideChoices());
}

int PlayerSettings::controlsHideIndex() const
{
    // "5 sec" for a value of none of the five entries.
    return choiceIndex(kelm::controlsHideChoices(), value(K::controlsHideDelay), 1);
}

void PlayerSettings::chooseControlsHide(int index)
{
    // Only the box: the state keeps the delay it read at start.
    storeChoice(K::controlsHideDelay, kelm::controlsHideChoices(), index);
}

QVariantList PlayerSettings::replayFormatChoices() const
{
    return choicesForQml(kelm::replayFormatChoices());
}

int PlayerSettings::replayFormatIndex() const
{
    const SettingsNotifier *s = state();
    return choiceIndex(kelm::replayFormatChoices(), s ? s->value().replayFormat : K::replayFormat.fallback, -1);
}

void PlayerSettings::chooseReplayFormat(int index)
{
    const QVariant format = choiceValueAt(kelm::replayFormatChoices(), index);
    // An index such as -1 gives an invalid value. Without this return, toString() would turn it
    // into "" and that would be stored as the format.
    if (!format.isValid())
        return;
    if (SettingsNotifier *s = state())
        s->setReplayFormat(format.toString());
}

QVariantList PlayerSettings::interpolationChoices() const
{
    return choicesForQml(kelm::interpolationChoices());
}

int PlayerSettings::interpolationIndex() const
{
    // Read from the box although it is written through the notifier: an absent key gives "off",
    // index 0, and an unknown text gives -1.
    return choiceIndex(kelm::interpolationChoices(), value(K::interpolationMode), -1);
}

void PlayerSettings::chooseInterpolation(int index)
{
    const QVariant mode = choiceValueAt(kelm::interpolationChoices(), index);
    if (!mode.isValid())
        return;
    if (SettingsNotifier *s = state())
        s->setInterpolationMode(mode.toString());
}

bool PlayerSettings::enableHwdec() const
{
    return value(K::enableHwdec);
}

void PlayerSettings::setEnableHwdec(bool on)
{
    store(K::enableHwdec, on);
}

QVariantList PlayerSettings::bufferModeChoices() const
{
    return choicesForQml(kelm::bufferModeChoices());
}

int PlayerSettings::bufferModeIndex() const
{
    // An absent key reads as "normal", index 1; -1 is left for a stored text outside the list.
    return choiceIndex(kelm::bufferModeChoices(), value(K::bufferMode), -1);
}

void PlayerSettings::chooseBufferMode(int index)
{
    storeChoice(K::bufferMode, kelm::bufferModeChoices(), index);
}

} // namespace kelm
