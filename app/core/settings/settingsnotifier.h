#pragma once

#include "core/result.h"
#include "core/settings/settings.h"
#include "core/settings/settingsstate.h"
#include "core/state/statecontainer.h"

#include <QtQml/qqmlregistration.h>

namespace kelm {

// Reads the sixteen settings, each with its default. A stored value of another kind than its
// field (say a real number under stream_timeout) is an error, as is a settingsBox that is not
// open.
Result<SettingsState> loadSettingsState(const Settings &settings);

// Holds the current SettingsState; the four setters write their key, then publish a copy.
class SettingsNotifier : public StateHolder<SettingsState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")
    Q_PROPERTY(qint64 streamTimeout READ streamTimeout WRITE setStreamTimeout NOTIFY changed)
    Q_PROPERTY(QString replayFormat READ replayFormat WRITE setReplayFormat NOTIFY changed)
    Q_PROPERTY(QString interpolationMode READ interpolationMode WRITE setInterpolationMode NOTIFY changed)
    Q_PROPERTY(double epgOpacity READ epgOpacity WRITE setEpgOpacity NOTIFY changed)
    Q_PROPERTY(qint64 controlsHideDelay READ controlsHideDelay NOTIFY changed)
    Q_PROPERTY(bool autoLaunch READ autoLaunch NOTIFY changed)

public:
    SettingsNotifier(Settings settings, SettingsState initial);

    qint64 streamTimeout() const { return value().streamTimeout; }
    QString replayFormat() const { return value().replayFormat; }
    QString interpolationMode() const { return value().interpolationMode; }
    double epgOpacity() const { return value().epgOpacity; }
    qint64 controlsHideDelay() const { return value().controlsHideDelay; }
    bool autoLaunch() const { return value().autoLaunch; }

    void setStreamTimeout(qint64 seconds);
    void setReplayFormat(const QString &format);
    void setInterpolationMode(const QString &mode);
    void setEpgOpacity(double opacity);

private:
    Settings m_settings;
};

extern const Provider<SettingsNotifier> settingsProvider;

} // namespace kelm
