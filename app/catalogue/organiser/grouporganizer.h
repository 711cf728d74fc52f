#pragma once

#include "catalogue/m3u/m3uwriter.h"
#include "core/result.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// The group organiser of the active account: every group of the catalogue (hidden ones too) in
// the order the user arranges, each shown or hidden. Showing and hiding are stored at once
// (the hidden groups); the order only by save(). Rows restyle as the hidden groups change.
class GroupOrganizer : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the organiser screen's controller")
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY loadedChanged)
    // Items hidden one by one (for the note under the buttons; 0 hides the note).
    Q_PROPERTY(int hiddenItemCount READ hiddenItemCount NOTIFY hiddenItemCountChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        GroupVisibleRole, // not among the hidden groups
    };
    Q_ENUM(Role)

    explicit GroupOrganizer(StateContainer &container, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loaded() const { return m_loaded; }
    int hiddenItemCount() const;
    QStringList names() const { return m_names; }

    // Reads the groups once (the list of all groups) and arranges them: the saved order's names
    // that still exist, in that order, then the others in the list's order. The screen calls it
    // once its first frame is drawn.
    Q_INVOKABLE void load();

    // A drag by the handle: the row leaves `oldIndex` and lands before the row that was at
    // `newIndex` (the slot between rows where it was dropped). Nothing is stored.
    Q_INVOKABLE void reorderGroup(int oldIndex, int newIndex);
    // The visible groups first, then the hidden ones, each in plain text order (UTF-16 code
    // units, case-sensitive). Nothing is stored; `notice` says it is done.
    Q_INVOKABLE void sortVisibleFirst();

    // A tap on a row or its switch: the group hidden or shown again, stored at once.
    Q_INVOKABLE void toggleHiddenGroup(int row);
    // Every group of the list hidden / none hidden, stored at once.
    Q_INVOKABLE void hideAll();
    Q_INVOKABLE void showAll();

    // Stores the order as the active account's group order; the sidebar's lists follow at once.
    Q_INVOKABLE void save();

    // The filtered playlist: the catalogue's items that no hidden group or hidden id leaves out,
    // in list order; empty while the catalogue loads or failed.
    ContentList exportItems() const;
    Result<M3uExport> exportTo(const QString &path) const;

Q_SIGNALS:
    void loadedChanged();
    void hiddenItemCountChanged();
    // A short message for the screen to show for `durationMs`.
    void notice(const QString &text, int durationMs);

private:
    QSet<QString> hiddenGroups() const;
    void restyle();

    StateContainer &m_container;
    QStringList m_names;
    QSet<QString> m_hidden;
    bool m_loaded = false;
};

} // namespace kelm
