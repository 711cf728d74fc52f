#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// How a catalogue grid fills its width: as many columns as tiles of at most the style's width
// fit with their gaps (always one), the tiles sharing what is left equally.
class ContentGridGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qreal Spacing = 20;

    using QObject::QObject;

    // max(1, ceil(width / (maxTileWidth + spacing))); one while not laid out.
    Q_INVOKABLE static int columns(qreal width, qreal maxTileWidth);
    Q_INVOKABLE static qreal tileWidth(qreal width, int columns);
    // Page Up/Down: the current index a page further, kept inside the grid; -1 when empty.
    Q_INVOKABLE static int pagedIndex(int current, int count, int perPage, bool down);
};

} // namespace kelm
