/*
 * Applies window requests to plain rectangles and logs each one first, so a test can check the
 * resulting geometry as well as the order of the calls. Full screen keeps the old geometry aside
 * and restores it on the way back, and a new size is held to the current minimum.
 */
#include "fakeplayerwindow.h"

namespace kelm::test {

void FakePlayerWindow::setFullScreen(bool on)
{
    calls << (on ? QStringLiteral("fullscreen on") : QStringLiteral("fullscreen off"));
    if (on == full)
        return;
    full = on;
    if (on) {
        // Reached only on a real change: a repeated request would otherwise save the work area as
        // the normal geometry.
        normalGeometry = geometry;
        geometry = workArea;
    } else {
        geometry = normalGeometry;
    }
}

void FakePlayerWindow::setSize(QSize size)
{
    calls << QStringLiteral("size %1x%2").arg(size.width()).arg(size.height());
    geometry.setSize(size.expandedTo(minimum));
}

void FakePlayerWindow::setPosition(QPoint position)
{
    calls << QStringLiteral("move %1,%2").arg(position.x()).arg(position.y());
    geometry.moveTopLeft(position);
}

void FakePlayerWindow::setMinimumSize(QSize size)
{
    calls << QStringLiteral("minimum %1x%2").arg(size.width()).arg(size.height());
    minimum = size;
    geometry.setSize(geometry.size().expandedTo(size));
}

void FakePlayerWindow::setAlwaysOnTop(bool on)
{
    calls << (on ? QStringLiteral("on top") : QStringLiteral("not on top"));
    onTop = on;
}

void FakePlayerWindow::centre()
{
    calls << QStringLiteral("centre");
    geometry.moveCenter(workArea.center());
}

void FakePlayerWindow::alignBottomRight()
{
    calls << QStringLiteral("bottom right");
    geometry.moveBottomRight(workArea.bottomRight());
}

} // namespace kelm::test
