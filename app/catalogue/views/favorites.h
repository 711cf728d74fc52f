#pragma once

#include "catalogue/views/textlistholder.h"

#include <QtQml/qqmlregistration.h>

namespace kelm {

// The favourite item ids of every account (favoritesBox "ids"), in the order they were added.
class FavoritesNotifier : public TextListHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")

public:
    explicit FavoritesNotifier(StateContainer &container);

    // Removes a favourite id, or appends an id that is not one (at the end of the list).
    Q_INVOKABLE void toggleFavorite(const QString &id);
    // Appends every id that is not a favourite yet, in the given order: one publish and one
    // write for the lot. Nothing happens when all of them already are.
    Q_INVOKABLE void addFavorites(const QStringList &ids);
    // No favourite any more: an empty list published and written, without a question.
    Q_INVOKABLE void clearFavourites();
};

extern const Provider<FavoritesNotifier> favoritesProvider;

} // namespace kelm
