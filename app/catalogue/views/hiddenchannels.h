#pragma once

#include "catalogue/views/textlistholder.h"

#include <QtQml/qqmlregistration.h>

namespace kelm {

// The hidden item ids of every account (settings key hidden_channel_ids), in the order they
// were hidden. Ids are only ever added.
class HiddenChannelsNotifier : public TextListHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")

public:
    explicit HiddenChannelsNotifier(StateContainer &container);

    // Appends the id; an id already hidden changes nothing and writes nothing.
    Q_INVOKABLE void hideItem(const QString &id);
    // hideItem for each id, with one publish and one write for the lot.
    Q_INVOKABLE void hideItems(const QStringList &ids);
};

extern const Provider<HiddenChannelsNotifier> hiddenChannelsProvider;

} // namespace kelm
