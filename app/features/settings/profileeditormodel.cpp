/*
 * Holds one editable copy of server, user name and password per account, plus the list of ticked
 * ids, and serves both to a QML view. load() fills the two together inside a model reset;
 * afterwards the setters change one row and announce just the role that moved. The profiles
 * themselves stay untouched here: a save picks up the edits through editors() and selectedIds().
 */
#include "features/settings/profileeditormodel.h"

namespace kelm {

int ProfileEditorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_editors.size());
}

QVariant ProfileEditorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_editors.size()))
        return {};
    const Editor &e = m_editors[std::size_t(index.row())];
    switch (role) {
    case IdRole: return e.profile->id;
    case NameRole: return e.profile->name;
    // Derived from the stored profile, not from the editor: typing a server into an "M3U" card
    // leaves its kind as it is until the next load().
    case KindRole: return e.profile->host.isEmpty() ? QStringLiteral("M3U") : QStringLiteral("XTREAM");
    case CheckedRole: return m_selected.contains(e.profile->id);
    case ServerRole: return e.server;
    case UsernameRole: return e.username;
    case PasswordRole: return e.password;
    default: return {};
    }
}

QHash<int, QByteArray> ProfileEditorModel::roleNames() const
{
    return {{IdRole, "profileId"}, {NameRole, "name"},         {KindRole, "kind"},        {CheckedRole, "checked"},
            {ServerRole, "server"}, {UsernameRole, "username"}, {PasswordRole, "password"}};
}

void ProfileEditorModel::load(const std::vector<ProfilePtr> &profiles, const QStringList &selectedIds)
{
    beginResetModel();
    m_editors.clear();
    QStringList known;
    for (const ProfilePtr &p : profiles) {
        // A null profile gets no row, which is why data() and setChecked() can dereference a row's
        // profile without testing it.
        if (!p)
            continue;
        m_editors.push_back({p, p->host, p->username, p->password});
        known << p->id;
    }
    m_selected.clear();
    // Repeats are dropped as well: with accounts a and b known, the ids b, x, b, a end up as b, a.
    for (const QString &id : selectedIds)
        if (known.contains(id) && !m_selected.contains(id))
            m_selected << id;
    endResetModel();
    Q_EMIT selectionChanged();
}

void ProfileEditorModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= int(m_editors.size()))
        return;
    const QString id = m_editors[std::size_t(row)].profile->id;
    // Besides sparing the signals, this keeps an id from being added a second time.
    if (checked == m_selected.contains(id))
        return;
    if (checked)
        m_selected << id;
    else
        m_selected.removeAll(id);
    Q_EMIT dataChanged(index(row), index(row), {CheckedRole});
    Q_EMIT selectionChanged();
}

// The pointer to member picks the text to change, and role must name the same one, or the view
// would refresh the wrong value. An equal text returns before dataChanged, so a text field bound
// in both directions settles after one round.
void ProfileEditorModel::setText(int row, QString Editor::*field, int role, const QString &text)
{
    if (row < 0 || row >= int(m_editors.size()))
        return;
    QString &target = m_editors[std::size_t(row)].*field;
    if (target == text)
        return;
    target = text;
    Q_EMIT dataChanged(index(row), index(row), {role});
}

void ProfileEditorModel::setServer(int row, const QString &text)
{
    setText(row, &Editor::server, ServerRole, text);
}

void ProfileEditorModel::setUsername(int row, const QString &text)
{
    setText(row, &Editor::username, UsernameRole, text);
}

void ProfileEditorModel::setPassword(int row, const QString &text)
{
    setText(row, &Editor::password, PasswordRole, text);
}

} // namespace kelm
