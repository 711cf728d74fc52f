#pragma once

#include "catalogue/views/textlistholder.h"

#include <QtQml/qqmlregistration.h>

namespace kelm {

// The group order the user saved for the active account (settings key
// group_order_<profile key>). It may name groups the catalogue no longer has.
class GroupOrderNotifier : public TextListHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")

public:
    explicit GroupOrderNotifier(StateContainer &container);

    // The organiser's save: publishes the order, then writes it.
    Q_INVOKABLE void saveGroupOrder(const QStringList &names);
};

extern const Provider<GroupOrderNotifier> groupOrderProvider;

// Plain text order: UTF-16 code unit by code unit, case-sensitive ('B' before 'a').
bool plainTextLess(const QString &a, const QString &b);

// Sorts `names` in place and returns them: the names of the saved order first, in that order,
// then the others in plain text order. Without a saved order, plain text order throughout.
QStringList &sortGroupsByOrder(QStringList &names, const QStringList &order);

} // namespace kelm
