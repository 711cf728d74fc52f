#pragma once

#include "core/box/box.h"
#include "core/result.h"
#include "core/settings/settingsstate.h"
#include "core/state/statecontainer.h"

#include <QtQml/qqmlregistration.h>

namespace kelm {

// Reads the sixteen settings from settingsBox, each with its default. A stored value of
// another kind than its field (say a float under stream_timeout) is an error.
Result<SettingsState> loadSettingsState(const Box &settingsBox);

// settingsBox of the container's box store, or the box store's error.
Result<Box *> settingsBox(StateContainer &container);

// A put into settingsBox that nobody waits for; a missing box is ignored.
void putSetting(StateContainer &container, const QString &key, BoxValue value);

// Holds the current SettingsState; the four setters write their key, then publish a copy.
class SettingsNotifier : public StateHolder<SettingsState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")
    Q_PROPERTY(int streamTimeout READ streamTimeout WRITE setStreamTimeout NOTIFY changed)
    Q_PROPERTY(QString replayFormat READ replayFormat WRITE setReplayFormat NOTIFY changed)
    Q_PROPERTY(QString interpolationMode READ interpolationMode WRITE setInterpolationMode NOTIFY changed)
    Q_PROPERTY(double epgOpacity READ epgOpacity WRITE setEpgOpacity NOTIFY changed)
    Q_PROPERTY(int controlsHideDelay READ controlsHideDelay NOTIFY changed)
    Q_PROPERTY(bool autoLaunch READ autoLaunch NOTIFY changed)

public:
    SettingsNotifier(StateContainer &container, SettingsState initial);

    int streamTimeout() const { return value().streamTimeout; }
    QString replayFormat() const { return value().replayFormat; }
    QString interpolationMode() const { return value().interpolationMode; }
    double epgOpacity() const { return value().epgOpacity; }
    int controlsHideDelay() const { return value().controlsHideDelay; }
    bool autoLaunch() const { return value().autoLaunch; }

    void setStreamTimeout(int seconds);
    void setReplayFormat(const QString &format);
    void setInterpolationMode(const QString &mode);
    void setEpgOpacity(double opacity);

private:
    StateContainer &m_container;
};

extern const Provider<SettingsNotifier> settingsProvider;

} // namespace kelm
