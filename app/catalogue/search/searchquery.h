#pragma once

#include "core/state/statecontainer.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The text typed in the search field, exactly as typed. Kept for the whole run; only the
// search screen writes it.
class SearchQueryHolder : public StateHolder<QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)

public:
    SearchQueryHolder() = default;

    QString query() const { return value(); }
    // Publishes the text unless it is the one held already.
    void setQuery(const QString &text);
};

extern const Provider<SearchQueryHolder> searchQueryProvider;

} // namespace kelm
