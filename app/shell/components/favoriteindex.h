#pragma once

#include "core/state/statecontainer.h"

#include <QObject>
#include <QSet>
#include <QStringList>

namespace kelm {

// The favourite ids as a set that tiles ask "is my item a favourite?". Each change names
// only the ids whose answer flipped, so a tile redraws only when its own answer changes.
class FavoriteIndex : public QObject {
    Q_OBJECT
public:
    static FavoriteIndex &instance();

    bool contains(const QString &id) const { return m_ids.contains(id); }
    void setIds(const QStringList &ids);

    // Follows a provider whose value is the list of favourite ids (the composition layer
    // hands it the catalogue's favourites provider).
    template <typename H>
    void follow(StateContainer &container, const Provider<H> &provider)
    {
        auto update = [this, &container, &provider] {
            if (Result<H *> holder = container.read(provider))
                setIds((*holder)->value());
            else
                setIds({});
        };
        container.watch(provider, this, update);
        update();
    }

Q_SIGNALS:
    void flipped(const QSet<QString> &ids);

private:
    using QObject::QObject;
    QSet<QString> m_ids;
};

} // namespace kelm
