#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>

namespace kelm::test {

// The first object called `name` below `from`, depth first. Screens made by a StackView,
// dialogs made by a screen and view delegates have a visual parent only, so the search
// follows both the object tree and the item tree.
QObject *findNamedObject(QObject *from, const QString &name);
// The same search for items only: an object of that name that is no item is passed over.
QQuickItem *findNamedItem(QObject *from, const QString &name);

} // namespace kelm::test
