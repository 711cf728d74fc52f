#pragma once

#include "catalogue/views/textlistholder.h"

#include <QtQml/qqmlregistration.h>

namespace kelm {

// The hidden group names of the active account (settings key hidden_groups_<profile key>).
class HiddenGroupsNotifier : public TextListHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")

public:
    explicit HiddenGroupsNotifier(StateContainer &container);

    // Shows a hidden group again, or hides a visible one (appended at the end).
    Q_INVOKABLE void toggleHiddenGroup(const QString &name);
    // Nothing hidden any more.
    Q_INVOKABLE void showAllGroups();
    // Exactly these names hidden (a repeated name is kept once).
    Q_INVOKABLE void hideAllGroups(const QStringList &names);
};

extern const Provider<HiddenGroupsNotifier> hiddenGroupsProvider;

} // namespace kelm
