#pragma once

#include "core/records/profile.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelm {

// The accounts tab's cards: every account known when the screen opened, whether it is ticked,
// and its three editors (server, user name, password). Edits live here until the save.
class ProfileEditorModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings screen")
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        KindRole, // "XTREAM" or "M3U"
        CheckedRole,
        ServerRole,
        UsernameRole,
        PasswordRole,
    };
    Q_ENUM(Role)

    struct Editor {
        ProfilePtr profile;
        QString server;
        QString username;
        QString password;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The accounts, and the ids ticked among them (in the order given; unknown ids dropped).
    void load(const std::vector<ProfilePtr> &profiles, const QStringList &selectedIds);

    Q_INVOKABLE void setChecked(int row, bool checked);
    Q_INVOKABLE void setServer(int row, const QString &text);
    Q_INVOKABLE void setUsername(int row, const QString &text);
    Q_INVOKABLE void setPassword(int row, const QString &text);

    const std::vector<Editor> &editors() const { return m_editors; }
    // Ticked ids, in the order they were ticked.
    QStringList selectedIds() const { return m_selected; }
    int selectedCount() const { return int(m_selected.size()); }

Q_SIGNALS:
    void selectionChanged();

private:
    void setText(int row, QString Editor::*field, int role, const QString &text);

    std::vector<Editor> m_editors;
    QStringList m_selected;
};

} // namespace kelm
