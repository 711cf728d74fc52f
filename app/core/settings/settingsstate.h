#pragma once

#include <QString>

#include <optional>

namespace kelm {

// The sixteen settings loaded once at start-up. Immutable: setters publish a copy.
struct SettingsState {
    qint64 streamTimeout = 10;
    QString replayFormat = QStringLiteral("ts");
    QString interpolationMode = QStringLiteral("off");
    qint64 controlsHideDelay = 5;
    double epgOpacity = 0.95;
    bool autoLaunch = true;
    QString lastChannelId;
    QString m3uUrl;
    QString epgUrl;
    QString localMediaPath;
    QString recordingPath;
    double imagesCacheMb = 200.0;
    std::optional<double> pipX;
    std::optional<double> pipY;
    std::optional<double> pipW;
    std::optional<double> pipH;

    friend bool operator==(const SettingsState &, const SettingsState &) = default;
};

// The four fields that can change while the app runs; absent ones keep their value.
struct SettingsChanges {
    std::optional<qint64> streamTimeout = std::nullopt;
    std::optional<QString> replayFormat = std::nullopt;
    std::optional<QString> interpolationMode = std::nullopt;
    std::optional<double> epgOpacity = std::nullopt;
};

SettingsState copySettingsWith(const SettingsState &state, const SettingsChanges &changes);

} // namespace kelm
