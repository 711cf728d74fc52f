#pragma once

#include "core/state/statecontainer.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The category the sidebar picked: "All", a virtual or local category, or a group name.
// "All" at every start; never stored.
class SelectedCategoryHolder : public StateHolder<QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")
    Q_PROPERTY(QString category READ category WRITE select NOTIFY changed)

public:
    SelectedCategoryHolder();

    QString category() const { return value(); }
    // Publishes the text unless it is the one selected already.
    void select(const QString &category);
};

extern const Provider<SelectedCategoryHolder> selectedCategoryProvider;

} // namespace kelm
