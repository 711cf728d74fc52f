#pragma once

#include "core/result.h"
#include "core/settings/settings.h"
#include "core/settings/settingsstate.h"
#include "core/state/statecontainer.h"

namespace kelm {

// Reads the sixteen settings, each with its default. A stored value of another kind than its
// field (say a real number under stream_timeout) is an error, as is a settingsBox that is not
// open.
Result<SettingsState> loadSettingsState(const Settings &settings);

// Holds the current SettingsState; the four setters write their key, then publish a copy.
// Screens reach these settings through the settings groups (GeneralSettings, PlayerSettings).
class SettingsNotifier : public StateHolder<SettingsState> {
    Q_OBJECT

public:
    SettingsNotifier(Settings settings, SettingsState initial);

    void setStreamTimeout(qint64 seconds);
    void setReplayFormat(const QString &format);
    void setInterpolationMode(const QString &mode);
    void setEpgOpacity(double opacity);

private:
    Settings m_settings;
};

extern const Provider<SettingsNotifier> settingsProvider;

} // namespace kelm
