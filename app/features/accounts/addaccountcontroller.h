#pragma once

#include "core/files/filedialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelm {

class StateContainer;

// What the add-account dialog does: its fields, the account kind, the pickers and the save.
// Fields keep their text across kind switches; the path field is shared by the M3U and the
// local-folder kinds. Nothing is trimmed or checked beyond "not empty".
class AddAccountController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY fieldsChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY fieldsChanged)
    Q_PROPERTY(QString epgUrl READ epgUrl WRITE setEpgUrl NOTIFY fieldsChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString pathLabelKey READ pathLabelKey NOTIFY modeChanged)

public:
    enum Mode { Server, M3uList, LocalFolder };
    Q_ENUM(Mode)

    explicit AddAccountController(QObject *parent = nullptr);
    explicit AddAccountController(StateContainer *container, QObject *parent = nullptr);
    ~AddAccountController() override;

    QString name() const { return m_name; }
    QString serverUrl() const { return m_serverUrl; }
    QString username() const { return m_username; }
    QString password() const { return m_password; }
    QString path() const { return m_path; }
    QString epgUrl() const { return m_epgUrl; }
    Mode mode() const { return m_mode; }
    // The text key of the path field's label in the current kind.
    QString pathLabelKey() const;

    void setName(const QString &v) { setField(m_name, v); }
    void setServerUrl(const QString &v) { setField(m_serverUrl, v); }
    void setUsername(const QString &v) { setField(m_username, v); }
    void setPassword(const QString &v) { setField(m_password, v); }
    void setPath(const QString &v) { setField(m_path, v); }
    void setEpgUrl(const QString &v) { setField(m_epgUrl, v); }
    void setMode(Mode mode);

    // Saves the account and asks to close when the kind's fields are filled; otherwise does
    // nothing and shows nothing. The store's write is not waited for. True when saved.
    Q_INVOKABLE bool submitAddAccount();
    // Closes without saving.
    Q_INVOKABLE void cancel();
    // A screen action that reached the dialog: back closes it without saving.
    Q_INVOKABLE bool handleAction(int action);
    // Open the platform's file (m3u, m3u8, txt) or folder chooser; a choice replaces the path,
    // cancelling keeps it.
    Q_INVOKABLE void pickAccountM3uFile();
    Q_INVOKABLE void pickAccountFolder();

    void setFileDialogs(std::shared_ptr<FileDialogs> dialogs) { m_dialogs = std::move(dialogs); }
    static QStringList playlistNameFilters();

Q_SIGNALS:
    void fieldsChanged();
    void modeChanged();
    void closeRequested();

private:
    void setField(QString &field, const QString &value);
    void ensureDialogs(); // makes the platform choosers unless a test gave its own
    QCoro::Task<> pickInto(bool folder);

    QPointer<StateContainer> m_container;
    QString m_name;
    QString m_serverUrl;
    QString m_username;
    QString m_password;
    QString m_path;
    QString m_epgUrl;
    Mode m_mode = Server;
    std::shared_ptr<FileDialogs> m_dialogs;
};

} // namespace kelm
