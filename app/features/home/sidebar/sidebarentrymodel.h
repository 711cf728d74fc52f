/*
 * Declares the list model between the sidebar's entries and a QML view: the view reads single
 * values by role, while C++ code replaces the whole list through setEntries.
 */
#pragma once

#include "features/home/sidebar/sidebarentries.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The sidebar's entry list for its ListView; reset whenever the list differs.
class SidebarEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sidebar's controller")

public:
    enum Role {
        // Starts above Qt::UserRole so that no role collides with Qt's own, such as DisplayRole.
        KindRole = Qt::UserRole + 1, // "top", "section", "sectionIcon", "row"
        KeyRole,
        LabelRole,
        ShortLabelRole,
        CountRole,
        SectionRole,
        IconRole,
        SelectedRole,
        LockedRole,
        OpenRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<SidebarEntry> &entries() const { return m_entries; }
    // Takes the list by value so that a caller can move it in; an equal list emits nothing.
    void setEntries(QList<SidebarEntry> entries);

private:
    QList<SidebarEntry> m_entries;
};

} // namespace kelm
