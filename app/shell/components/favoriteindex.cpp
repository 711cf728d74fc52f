/*
 * Keeps one shared set of favourite ids and, when it is replaced, works out which ids entered or
 * left it.
 */
#include "shell/components/favoriteindex.h"

#include <QCoreApplication>
#include <QPointer>

namespace kelm {

FavoriteIndex &FavoriteIndex::instance()
{
    static QPointer<FavoriteIndex> index;
    if (!index)
        index = new FavoriteIndex(QCoreApplication::instance());
    return *index;
}

void FavoriteIndex::setIds(const QStringList &ids)
{
    QSet<QString> next(ids.cbegin(), ids.cend());
    QSet<QString> changed = next;
    changed.subtract(m_ids);             // added
    QSet<QString> removed = m_ids;
    removed.subtract(next);
    // Going from {a, b} to {b, c} leaves {c, a} here; b is not named.
    changed.unite(removed);
    // Stored before the signal, because tiles call contains() from their slot.
    m_ids = std::move(next);
    if (!changed.isEmpty())
        Q_EMIT flipped(changed);
}

} // namespace kelm
