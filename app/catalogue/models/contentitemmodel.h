#pragma once

#include "core/records/contentitem.h"
#include "core/state/statecontainer.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace kelm {

// The rows of one catalogue snapshot for the grids and rows of the screens, with the
// per-item state that tiles show (favourite, selected, watched progress).
//
// A snapshot is an immutable list that a holder published. A new snapshot resets the
// model, except where it differs from the current one by a local change: items removed or
// inserted (hiding channels), or replaced by copies with the same ids in the same places (a
// reload of the same catalogue), reach the views as row ranges, so that they keep their
// scroll position and delegates. Favourites, selection and progress change only the rows
// whose answer changed.
class ContentItemModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Poster tiles when the first item is a film or a series, channel tiles otherwise.
    Q_PROPERTY(bool posterStyle READ posterStyle NOTIFY posterStyleChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        GroupRole,    // "" when the item has none
        LogoRole,     // the image address; "" when the item has none
        TypeRole,     // extra "type"; "live" when absent
        EpgIdRole,    // "" when the item has none
        FavoriteRole,
        SelectedRole,
        ProgressRole, // watched fraction 0..1; -1 without a resume entry
    };
    Q_ENUM(Role)

    using Snapshot = std::shared_ptr<const ContentList>;

    explicit ContentItemModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    bool posterStyle() const { return m_posterStyle; }
    const Snapshot &snapshot() const { return m_snapshot; }
    // The item of a row (for opening the player on the list and the row); null out of range.
    ContentItemPtr itemAt(int row) const;
    // The first row holding the id; -1 when none.
    Q_INVOKABLE int rowOf(const QString &id) const;

    // Shows a new snapshot; null shows nothing. The same snapshot again changes nothing.
    void setItems(Snapshot items);
    void setFavoriteIds(const QStringList &ids);
    void setSelectedIds(const QStringList &ids);
    // Watched fraction by item id (clamped to 0..1).
    void setProgress(const QHash<QString, qreal> &progressById);

    // Follows a provider: `extract` turns its holder into the snapshot to show. Every
    // publish or refresh of the provider shows the new snapshot.
    template <typename H, typename Extract>
    void followItems(StateContainer &container, const Provider<H> &provider, Extract extract)
    {
        auto update = [this, &container, &provider, extract] {
            Result<H *> holder = container.read(provider);
            setItems(holder ? Snapshot(extract(**holder)) : Snapshot());
        };
        container.watch(provider, this, update);
        update();
    }
    // Follows a provider whose value is a list of items.
    template <typename H>
        requires std::is_same_v<typename H::ValueType, ContentList>
    void followItems(StateContainer &container, const Provider<H> &provider)
    {
        followItems(container, provider, [](const H &holder) { return holder.snapshot(); });
    }
    // Follows a provider whose value is the list of favourite ids.
    template <typename H>
        requires std::is_same_v<typename H::ValueType, QStringList>
    void followFavorites(StateContainer &container, const Provider<H> &provider)
    {
        auto update = [this, &container, &provider] {
            Result<H *> holder = container.read(provider);
            setFavoriteIds(holder ? (*holder)->value() : QStringList());
        };
        container.watch(provider, this, update);
        update();
    }

Q_SIGNALS:
    void countChanged();
    void posterStyleChanged();

private:
    struct Run {
        int begin;
        int end;
    };
    // Tells the views which rows of the old list became the new one; false when the change
    // is no local one (the caller then resets).
    bool applyLocalChange(const Snapshot &next);
    void stepThroughRuns(const std::vector<Run> &runs, const Snapshot &next, bool removal);
    const ContentItem *rowItem(int row) const;
    void emitRowsChanged(const QSet<QString> &ids, int role);
    void updatePosterStyle();
    void buildIndex() const;

    Snapshot m_snapshot;
    // The rows shown; the snapshot's list, or an empty list.
    const ContentList *m_rows;
    // While rows are removed or inserted run by run, each step shows the new list up to
    // `boundary` and the old one, shifted by `shift`, after it.
    struct Transition {
        const ContentList *old = nullptr;
        int boundary = 0;
        int shift = 0;
        int count = 0;
    };
    std::optional<Transition> m_transition;
    bool m_posterStyle = false;
    QSet<QString> m_favorites;
    QSet<QString> m_selected;
    QHash<QString, qreal> m_progress;
    // id -> rows, built when a change names many ids (or a row is looked up) rather than on
    // every reset: the first row of each id, then a chain through the rows holding the same id.
    mutable QHash<QString, int> m_firstRow;
    mutable std::vector<int> m_nextSameId;
    mutable bool m_indexValid = false;
};

} // namespace kelm
