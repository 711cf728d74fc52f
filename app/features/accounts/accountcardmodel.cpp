/*
 * Presents the accounts and their selection as rows that a view reads by role. With n accounts,
 * rows 0 to n-1 are cards and row n is the add card, which data() answers without touching the
 * list. The selection is kept as ids, not row numbers, so it still matches after setProfiles
 * replaces the list.
 */
#include "features/accounts/accountcardmodel.h"

#include <QTextBoundaryFinder>

namespace kelm {

QString profileInitial(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // A grapheme, so that an emoji or an accent made of several code units stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    // The finder starts at position 0, so the boundary is also the first grapheme's length. A
    // result of -1 falls back to one code unit.
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

int AccountCardModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a card, and cards have no children.
    if (parent.isValid() || m_profiles.empty())
        return 0;
    return int(m_profiles.size()) + 1;
}

QVariant AccountCardModel::data(const QModelIndex &index, int role) const
{
    // This bounds the row by rowCount(), so past the add-card branch the row is a valid position
    // in m_profiles. Entries must not be null.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = size_t(index.row());
    if (row == m_profiles.size()) {
        // Plain values for every role, so that typed delegate properties take them as they are.
        switch (role) {
        case IsAddCardRole: return true;
        case IsServerRole:
        case SelectedRole:
        case DeletableRole: return false;
        case ProfileIdRole:
        case NameRole:
        case InitialRole:
        case KindLabelRole: return QString();
        default: return {};
        }
    }

    const Profile &p = *m_profiles[row];
    const bool selected = m_selection.contains(p.id);
    switch (role) {
    case ProfileIdRole: return p.id;
    case NameRole: return p.name;
    case InitialRole: return profileInitial(p.name);
    case IsServerRole: return p.isXtream();
    case KindLabelRole: return p.isXtream() ? QStringLiteral("API SERVEUR") : QStringLiteral("M3U / LOCAL");
    case SelectedRole: return selected;
    // ChooseAccountController::deleteProfile refuses in these same two cases, so keep both in
    // step.
    case DeletableRole: return !selected && !m_multiSelect;
    case IsAddCardRole: return false;
    default: return {};
    }
}

QHash<int, QByteArray> AccountCardModel::roleNames() const
{
    return {{ProfileIdRole, "profileId"}, {NameRole, "name"},           {InitialRole, "initial"},
            {IsServerRole, "isServer"},   {KindLabelRole, "kindLabel"}, {SelectedRole, "selected"},
            {DeletableRole, "deletable"}, {IsAddCardRole, "isAddCard"}};
}

void AccountCardModel::setProfiles(std::vector<ProfilePtr> profiles)
{
    beginResetModel();
    m_profiles = std::move(profiles);
    endResetModel();
}

void AccountCardModel::setSelection(const QSet<QString> &selection, bool multiSelect)
{
    m_selection = selection;
    m_multiSelect = multiSelect;
    // With three accounts this covers rows 0 to 2. The add card is left out because its two values
    // never change.
    if (!m_profiles.empty())
        Q_EMIT dataChanged(index(0), index(int(m_profiles.size()) - 1), {SelectedRole, DeletableRole});
}

} // namespace kelm
