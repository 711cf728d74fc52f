#pragma once

#include "core/backup/configbackup.h"
#include "shell/settings/profileeditormodel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelm {

class FileDialogs;
class StateContainer;

// Behind the settings screen: the tab shown, the General tab's four fields and the accounts'
// editors (both stored only by the save), the controls that store at once, and the Data tab's
// backup, restore and clearing. `busy` is true while a save or a cache clearing runs; it ends
// on every path, failures included.
class SettingsScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int initialTab READ currentTab WRITE setInitialTab NOTIFY currentTabChanged)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString m3uUrl READ m3uUrl WRITE setM3uUrl NOTIFY fieldsChanged)
    Q_PROPERTY(QString epgUrl READ epgUrl WRITE setEpgUrl NOTIFY fieldsChanged)
    Q_PROPERTY(QString recordingPath READ recordingPath NOTIFY fieldsChanged)
    Q_PROPERTY(QString localMediaPath READ localMediaPath NOTIFY fieldsChanged)
    Q_PROPERTY(ProfileEditorModel *profiles READ profiles CONSTANT)
    Q_PROPERTY(bool profilesLoaded READ profilesLoaded NOTIFY profilesLoadedChanged)

    // The fixed drop-down entries: lists of {label, value}.
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(QVariantList sidebarAutohideChoices READ sidebarAutohideChoices CONSTANT)
    Q_PROPERTY(QVariantList recordingFormatChoices READ recordingFormatChoices CONSTANT)
    Q_PROPERTY(QVariantList controlsHideChoices READ controlsHideChoices CONSTANT)
    Q_PROPERTY(QVariantList replayFormatChoices READ replayFormatChoices CONSTANT)
    Q_PROPERTY(QVariantList interpolationChoices READ interpolationChoices CONSTANT)
    Q_PROPERTY(QVariantList bufferModeChoices READ bufferModeChoices CONSTANT)

    // Controls that store at once; each follows its key, whoever writes it.
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY settingsChanged)
    Q_PROPERTY(int sidebarAutohideIndex READ sidebarAutohideIndex NOTIFY settingsChanged)
    // -1 for a stored format that is none of the five.
    Q_PROPERTY(int recordingFormatIndex READ recordingFormatIndex NOTIFY settingsChanged)
    Q_PROPERTY(int streamTimeout READ streamTimeout NOTIFY settingsChanged)
    Q_PROPERTY(double epgOpacity READ epgOpacity NOTIFY settingsChanged)
    Q_PROPERTY(QString epgOpacityText READ epgOpacityText NOTIFY settingsChanged)
    Q_PROPERTY(int controlsHideIndex READ controlsHideIndex NOTIFY settingsChanged)
    Q_PROPERTY(int replayFormatIndex READ replayFormatIndex NOTIFY settingsChanged)
    Q_PROPERTY(int interpolationIndex READ interpolationIndex NOTIFY settingsChanged)
    Q_PROPERTY(int bufferModeIndex READ bufferModeIndex NOTIFY settingsChanged)
    Q_PROPERTY(int favoritesCount READ favoritesCount NOTIFY favoritesChanged)
    // While a restore asks about the backup's folders: what it asks, one line per folder
    // (current → the backup's); empty otherwise.
    Q_PROPERTY(QString restoreFoldersText READ restoreFoldersText NOTIFY restoreFoldersChanged)

public:
    explicit SettingsScreenController(QObject *parent = nullptr);
    SettingsScreenController(StateContainer *container, QObject *parent);
    ~SettingsScreenController() override;

    // Tests answer the file dialogs for the user.
    void setFileDialogs(std::shared_ptr<FileDialogs> dialogs) { m_dialogs = std::move(dialogs); }

    int currentTab() const { return m_currentTab; }
    void setInitialTab(int tab);
    void setCurrentTab(int tab);
    bool busy() const { return m_busy; }
    QString m3uUrl() const { return m_m3uUrl; }
    void setM3uUrl(const QString &text);
    QString epgUrl() const { return m_epgUrl; }
    void setEpgUrl(const QString &text);
    QString recordingPath() const { return m_recordingPath; }
    QString localMediaPath() const { return m_localMediaPath; }
    ProfileEditorModel *profiles() { return &m_profiles; }
    bool profilesLoaded() const { return m_profilesLoaded; }

    QVariantList languageChoices() const;
    QVariantList sidebarAutohideChoices() const;
    QVariantList recordingFormatChoices() const;
    QVariantList controlsHideChoices() const;
    QVariantList replayFormatChoices() const;
    QVariantList interpolationChoices() const;
    QVariantList bufferModeChoices() const;

    int languageIndex() const;
    int sidebarAutohideIndex() const;
    int recordingFormatIndex() const;
    int streamTimeout() const;
    double epgOpacity() const;
    QString epgOpacityText() const;
    int controlsHideIndex() const;
    int replayFormatIndex() const;
    int interpolationIndex() const;
    int bufferModeIndex() const;
    int favoritesCount() const;
    QString restoreFoldersText() const { return m_restoreFoldersText; }

    // The accounts and their ticks, read once after the screen's first frame.
    Q_INVOKABLE void loadProfileEditors();

    // General tab.
    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void chooseSidebarAutohide(int index);
    Q_INVOKABLE void chooseRecordingFormat(int index);
    Q_INVOKABLE void setStreamTimeout(int seconds);
    Q_INVOKABLE void pickM3uFile();
    Q_INVOKABLE void pickLocalMediaFolder();
    Q_INVOKABLE void pickRecordingFolder();
    Q_INVOKABLE void clearLocalMediaField();
    // Player tab.
    Q_INVOKABLE void setEpgOpacity(double value);
    Q_INVOKABLE void chooseControlsHide(int index);
    Q_INVOKABLE void chooseReplayFormat(int index);
    Q_INVOKABLE void chooseInterpolation(int index);
    Q_INVOKABLE void setHardwareDecoding(bool on);
    Q_INVOKABLE void chooseBufferMode(int index);

    // The save buttons of the General and accounts tabs; one at a time.
    Q_INVOKABLE void save();
    QCoro::Task<> saveSettings();

    // Data tab (the confirmations are the screen's).
    Q_INVOKABLE void exportConfig();
    Q_INVOKABLE void restoreConfig();
    Q_INVOKABLE void clearFavourites();
    Q_INVOKABLE void clearCache();
    QCoro::Task<> onExportConfigPressed();
    QCoro::Task<> onRestoreConfirmed();
    // The answer to restoreFoldersRequested: true takes the backup's folders, false keeps this
    // device's (the restore goes on either way). Only the first answer counts.
    Q_INVOKABLE void answerRestoreFolders(bool takeThem);
    QCoro::Task<> clearCacheConfirmed();

    // A screen action: back closes the screen.
    Q_INVOKABLE bool handleAction(int action);

Q_SIGNALS:
    void currentTabChanged();
    void busyChanged();
    void fieldsChanged();
    void profilesLoadedChanged();
    void settingsChanged();
    void favoritesChanged();
    void restoreFoldersChanged();
    // A restore asks whether to take the folders of restoreFoldersText.
    void restoreFoldersRequested();

private:
    void setBusy(bool busy);
    void loadSettingsFields();
    void watchStores();
    FileDialogs &dialogs();
    std::shared_ptr<FileDialogs> sharedDialogs();
    QCoro::Task<> pickInto(int which);
    QCoro::Task<std::optional<bool>> askRestoreFolders(std::vector<RestoredFolder> folders);

    QPointer<StateContainer> m_container;
    std::shared_ptr<FileDialogs> m_dialogs;
    ProfileEditorModel m_profiles;
    int m_currentTab = 0;
    bool m_busy = false;
    bool m_profilesLoaded = false;
    QString m_m3uUrl;
    QString m_epgUrl;
    QString m_recordingPath;
    QString m_localMediaPath;
    QString m_restoreFoldersText;
    std::shared_ptr<QPromise<std::optional<bool>>> m_folderAnswer;
};

} // namespace kelm
