#pragma once

#include "core/settings/settingsgroup.h"

#include <QQmlEngine>
#include <QString>
#include <QVariantList>

namespace kelm {

// The general settings as QML binds them (`GeneralSettings.autoLaunch = checked`): the UI
// language, auto-launch of the last channel, the sidebar's auto-hide, the stall delay before
// the backup source and the recording format. Each stores at once. A list setting offers its
// entries ({label, value}), the entry its stored value shows and a choice by entry.
class GeneralSettings : public SettingsGroup {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
    Q_PROPERTY(bool autoLaunch READ autoLaunch WRITE setAutoLaunch NOTIFY changed)
    Q_PROPERTY(QVariantList sidebarAutohideChoices READ sidebarAutohideChoices CONSTANT)
    // A stored delay that is none of the seven entries shows as "3 sec".
    Q_PROPERTY(int sidebarAutohideIndex READ sidebarAutohideIndex NOTIFY changed)
    // Seconds; part of SettingsState.
    Q_PROPERTY(int streamTimeout READ streamTimeout WRITE setStreamTimeout NOTIFY changed)
    Q_PROPERTY(QVariantList recordingFormatChoices READ recordingFormatChoices CONSTANT)
    // -1 for a stored format that is none of the five; `recordingFormat` is the stored text.
    Q_PROPERTY(int recordingFormatIndex READ recordingFormatIndex NOTIFY changed)
    Q_PROPERTY(QString recordingFormat READ recordingFormat NOTIFY changed)

public:
    explicit GeneralSettings(StateContainer *container, QObject *parent = nullptr);
    static GeneralSettings *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    QVariantList languageChoices() const;
    int languageIndex() const;
    // Stores app_language and switches every text at once.
    Q_INVOKABLE void chooseLanguage(int index);

    bool autoLaunch() const;
    void setAutoLaunch(bool on);

    QVariantList sidebarAutohideChoices() const;
    int sidebarAutohideIndex() const;
    Q_INVOKABLE void chooseSidebarAutohide(int index);

    int streamTimeout() const;
    void setStreamTimeout(int seconds);

    QVariantList recordingFormatChoices() const;
    int recordingFormatIndex() const;
    QString recordingFormat() const;
    Q_INVOKABLE void chooseRecordingFormat(int index);
};

} // namespace kelm
