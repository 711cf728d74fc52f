#pragma once

#include "core/settings/settingsgroup.h"

#include <QQmlEngine>
#include <QString>
#include <QVariantList>

namespace kelm {

// The player settings as QML binds them: the guide's opacity, when the player hides its
// controls, the catch-up format and the media engine's interpolation, hardware decoding and
// buffer. Each stores at once; the guide opacity, the catch-up format and the interpolation
// are part of SettingsState. Video surfaces read the engine options when they are created.
class PlayerSettings : public SettingsGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double epgOpacity READ epgOpacity WRITE setEpgOpacity NOTIFY changed)
    // "95%" for 0.95.
    Q_PROPERTY(QString epgOpacityText READ epgOpacityText NOTIFY changed)
    Q_PROPERTY(QVariantList controlsHideChoices READ controlsHideChoices CONSTANT)
    Q_PROPERTY(int controlsHideIndex READ controlsHideIndex NOTIFY changed)
    Q_PROPERTY(QVariantList replayFormatChoices READ replayFormatChoices CONSTANT)
    Q_PROPERTY(int replayFormatIndex READ replayFormatIndex NOTIFY changed)
    Q_PROPERTY(QVariantList interpolationChoices READ interpolationChoices CONSTANT)
    // The mode the engine uses: "off" while nothing is stored.
    Q_PROPERTY(int interpolationIndex READ interpolationIndex NOTIFY changed)
    Q_PROPERTY(bool enableHwdec READ enableHwdec WRITE setEnableHwdec NOTIFY changed)
    Q_PROPERTY(QVariantList bufferModeChoices READ bufferModeChoices CONSTANT)
    Q_PROPERTY(int bufferModeIndex READ bufferModeIndex NOTIFY changed)

public:
    explicit PlayerSettings(StateContainer *container, QObject *parent = nullptr);
    static PlayerSettings *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    double epgOpacity() const;
    void setEpgOpacity(double opacity);
    QString epgOpacityText() const;

    QVariantList controlsHideChoices() const;
    int controlsHideIndex() const;
    Q_INVOKABLE void chooseControlsHide(int index);

    QVariantList replayFormatChoices() const;
    int replayFormatIndex() const;
    Q_INVOKABLE void chooseReplayFormat(int index);

    QVariantList interpolationChoices() const;
    int interpolationIndex() const;
    Q_INVOKABLE void chooseInterpolation(int index);

    bool enableHwdec() const;
    void setEnableHwdec(bool on);

    QVariantList bufferModeChoices() const;
    int bufferModeIndex() const;
    Q_INVOKABLE void chooseBufferMode(int index);
};

} // namespace kelm
