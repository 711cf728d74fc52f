#pragma once

#include "core/backup/configbackup.h"
#include "features/settings/profileeditormodel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelm {

class FileDialogs;
class StateContainer;

// Behind the settings screen: the tab shown, the General tab's four fields and the accounts'
// editors (both stored only by the save), and the Data tab's backup, restore and clearing.
// The controls that store at once bind the settings groups (GeneralSettings, PlayerSettings).
// `busy` is true while a save or a cache clearing runs; it ends on every path, failures
// included.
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

    int favoritesCount() const;
    QString restoreFoldersText() const { return m_restoreFoldersText; }

    // The accounts and their ticks, read once after the screen's first frame.
    Q_INVOKABLE void loadProfileEditors();

    // General tab's fields.
    Q_INVOKABLE void pickM3uFile();
    Q_INVOKABLE void pickLocalMediaFolder();
    Q_INVOKABLE void pickRecordingFolder();
    Q_INVOKABLE void clearLocalMediaField();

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

    // The page of a tab that another feature provides (core/navigation/featuretables.h);
    // empty when none is installed.
    Q_INVOKABLE QUrl providedPage(int tab) const;

Q_SIGNALS:
    void currentTabChanged();
    void busyChanged();
    void fieldsChanged();
    void profilesLoadedChanged();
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
