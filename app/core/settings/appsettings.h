#pragma once

#include "core/settings/settings.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace kelm {

// The settings that screens show and change at once, as typed QML properties:
// `AppSettings.autoLaunch = checked`. Reads and writes go through Settings with each key's
// descriptor; `changed` follows every change of settingsBox, whoever made it. The four settings
// of SettingsState that have setters (stream timeout, replay format, interpolation, guide
// opacity) are changed through SettingsNotifier instead, which keeps the state in step.
class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool autoLaunch READ autoLaunch WRITE setAutoLaunch NOTIFY changed)
    Q_PROPERTY(QString recordingFormat READ recordingFormat WRITE setRecordingFormat NOTIFY changed)
    Q_PROPERTY(qint64 sidebarAutohideDelay READ sidebarAutohideDelay WRITE setSidebarAutohideDelay NOTIFY changed)
    Q_PROPERTY(qint64 controlsHideDelay READ controlsHideDelay WRITE setControlsHideDelay NOTIFY changed)
    Q_PROPERTY(bool enableHwdec READ enableHwdec WRITE setEnableHwdec NOTIFY changed)
    Q_PROPERTY(QString bufferMode READ bufferMode WRITE setBufferMode NOTIFY changed)
    Q_PROPERTY(QString contentLang READ contentLang WRITE setContentLang NOTIFY changed)
    Q_PROPERTY(QString m3uUrl READ m3uUrl WRITE setM3uUrl NOTIFY changed)
    Q_PROPERTY(QString epgUrl READ epgUrl WRITE setEpgUrl NOTIFY changed)
    Q_PROPERTY(QString recordingPath READ recordingPath WRITE setRecordingPath NOTIFY changed)
    Q_PROPERTY(QString localMediaPath READ localMediaPath WRITE setLocalMediaPath NOTIFY changed)
    // What the interpolation control shows: "smooth" while the key is absent.
    Q_PROPERTY(QString interpolationChoice READ interpolationChoice NOTIFY changed)

public:
    explicit AppSettings(Settings settings, QObject *parent = nullptr);
    static AppSettings *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool autoLaunch() const;
    void setAutoLaunch(bool on);
    QString recordingFormat() const;
    void setRecordingFormat(const QString &format);
    qint64 sidebarAutohideDelay() const;
    void setSidebarAutohideDelay(qint64 seconds);
    qint64 controlsHideDelay() const;
    void setControlsHideDelay(qint64 seconds);
    bool enableHwdec() const;
    void setEnableHwdec(bool on);
    QString bufferMode() const;
    void setBufferMode(const QString &mode);
    QString contentLang() const;
    void setContentLang(const QString &code);
    QString m3uUrl() const;
    void setM3uUrl(const QString &url);
    QString epgUrl() const;
    void setEpgUrl(const QString &url);
    QString recordingPath() const;
    void setRecordingPath(const QString &path);
    QString localMediaPath() const;
    void setLocalMediaPath(const QString &path);
    QString interpolationChoice() const;

Q_SIGNALS:
    void changed();

private:
    Settings m_settings;
};

} // namespace kelm
