/*
 * Searches depth first for an object by name, through QObject children and then visual children.
 */
#include "namedobjects.h"

namespace kelm::test {

namespace {

QObject *search(QObject *from, const QString &name, bool itemsOnly)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name && (!itemsOnly || qobject_cast<QQuickItem *>(from)))
        return from;
    for (QObject *child : from->children())
        if (QObject *found = search(child, name, itemsOnly))
            return found;
    // Items whose QObject parent is this one were already searched by the loop above, so only
    // purely visual children are left.
    if (auto *item = qobject_cast<QQuickItem *>(from))
        for (QQuickItem *child : item->childItems())
            if (child->parent() != from)
                if (QObject *found = search(child, name, itemsOnly))
                    return found;
    return nullptr;
}

} // namespace

QObject *findNamedObject(QObject *from, const QString &name)
{
    return search(from, name, false);
}

QQuickItem *findNamedItem(QObject *from, const QString &name)
{
    // The static cast holds because with itemsOnly set, search() returns either null or an object
    // that passed the QQuickItem cast.
    return static_cast<QQuickItem *>(search(from, name, true));
}

} // namespace kelm::test
