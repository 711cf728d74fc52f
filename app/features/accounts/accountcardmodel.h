#pragma once

#include "core/records/profile.h"

#include <QAbstractListModel>
#include <QSet>

#include <vector>

namespace kelm {

// The cells of the account grid: one card per account in list order, then the add card.
// With no account there are no cells at all (the screen shows its empty state instead).
class AccountCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ProfileIdRole = Qt::UserRole + 1,
        NameRole,
        InitialRole,   // the badge letter
        IsServerRole,  // blue badge and "API SERVEUR", else orange and "M3U / LOCAL"
        KindLabelRole,
        SelectedRole,
        DeletableRole, // the delete button shows
        IsAddCardRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setProfiles(std::vector<ProfilePtr> profiles);
    void setSelection(const QSet<QString> &selection, bool multiSelect);

private:
    std::vector<ProfilePtr> m_profiles;
    QSet<QString> m_selection;
    bool m_multiSelect = false;
};

// The badge letter: the first character of the name in upper case (a whole character, also
// when it lies outside the basic plane), or "?" for an empty name.
QString profileInitial(const QString &name);

} // namespace kelm
