/*
 * Turns a tile's inputs into colours and a hero tag on demand; the only derived value it stores is
 * the favourite flag. A change of item or flag emits inputsChanged, after which bindings call the
 * getters again. The favourite answer comes from FavoriteIndex and is asked for again when the
 * item changes or when a flip names this item.
 */
#include "shell/components/contenttilestate.h"

#include "shell/components/favoriteindex.h"

namespace kelm {

ContentTileState::ContentTileState(QObject *parent) : QObject(parent)
{
    FavoriteIndex &index = FavoriteIndex::instance();
    connect(&index, &FavoriteIndex::flipped, this, [this](const QSet<QString> &ids) {
        if (ids.contains(m_itemId))
            refreshFavorite();
    });
    // The star badge gives way to the check badge of a selected tile.
    connect(this, &ContentTileState::inputsChanged, this, &ContentTileState::badgeChanged);
    connect(this, &ContentTileState::favoriteChanged, this, &ContentTileState::badgeChanged);
}

void ContentTileState::setItemId(const QString &id)
{
    if (id == m_itemId)
        return;
    m_itemId = id;
    Q_EMIT inputsChanged();
    // Runs after inputsChanged, so a listener of that signal still reads the previous item's
    // favourite flag; favoriteChanged follows if the answer differs.
    refreshFavorite();
}

void ContentTileState::setFlag(bool &flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    Q_EMIT inputsChanged();
}

void ContentTileState::refreshFavorite()
{
    // An empty id is never a favourite, even if the index holds one.
    const bool favorite = !m_itemId.isEmpty() && FavoriteIndex::instance().contains(m_itemId);
    if (favorite == m_favorite)
        return;
    m_favorite = favorite;
    Q_EMIT favoriteChanged();
}

QString ContentTileState::heroTag() const
{
    // Selection wins over poster style: item "42" gives "sel-42" when selected, "42" as an
    // unselected poster and "no-hero-42" otherwise.
    if (m_selected)
        return QStringLiteral("sel-") + m_itemId;
    if (m_posterStyle)
        return m_itemId;
    return QStringLiteral("no-hero-") + m_itemId;
}

QColor ContentTileState::borderColor() const
{
    if (m_selected)
        return QColor::fromRgba(blueAccent);
    return active() ? QColor(Qt::white) : QColor::fromRgba(0x1FFFFFFF);
}

QColor ContentTileState::glowColor() const
{
    if (!active())
        return Qt::transparent;
    return m_selected ? QColor::fromRgba(blueAccent) : QColor(Qt::white);
}

QColor ContentTileState::nameColor() const
{
    return active() ? QColor(Qt::white) : QColor::fromRgba(0xB3FFFFFF);
}

QColor ContentTileState::nameBackground() const
{
    if (m_selected)
        return QColor::fromRgba(blueAccent);
    return active() ? QColor::fromRgba(0xFF2A2A2A) : QColor::fromRgba(0xFF161616);
}

} // namespace kelm
