/*
 * Gives the player tests their content items, a window double that works on plain rectangles, and
 * a fixture with an open store behind a state container. The fixture's container works on the
 * store by raw pointer, so the two are built and released in opposite orders.
 */
#include "playertestsupport.h"

namespace kelm::test {

ContentItemPtr playerItem(const QString &id, const QString &name, const QString &url,
                          std::initializer_list<std::pair<QString, BoxValue>> extra)
{
    // A key given twice keeps its last value, because insert() replaces.
    ExtraMap map;
    for (const auto &[key, value] : extra)
        map.insert(key, value);
    return makeContentItem(id, name, std::optional<QString>(QStringLiteral("Group")), url, std::nullopt, std::nullopt,
                           std::move(map));
}

void FakePlayerWindow::setFullScreen(bool on)
{
    calls << (on ? QStringLiteral("fullscreen on") : QStringLiteral("fullscreen off"));
    if (on == full)
        return;
    full = on;
    if (on) {
        normalGeometry = geometry;
        geometry = workArea;
    } else {
        geometry = normalGeometry;
    }
}

void FakePlayerWindow::setSize(QSize size)
{
    calls << QStringLiteral("size %1x%2").arg(size.width()).arg(size.height());
    // Each dimension is raised on its own: 800 x 600 against the default minimum of 960 x 540
    // becomes 960 x 600.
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

void PlayerFixture::SetUp()
{
    ASSERT_TRUE(data.isValid());
    store = std::make_unique<BoxStore>();
    // The store gets its folder and its record adapters before the first box is opened. Tests that
    // need another box open it themselves.
    store->initialise(data.dataFolder());
    ASSERT_TRUE(registerRecordAdapters(*store).ok());
    ASSERT_TRUE(store->open(BoxNames::settings).ok());
    ASSERT_TRUE(store->open(BoxNames::resume).ok());
    container = std::make_unique<StateContainer>();
    container->setBoxStore(store.get());
}

void PlayerFixture::TearDown()
{
    // The container was given the store's raw pointer, so it goes first.
    container.reset();
    store.reset();
}

} // namespace kelm::test
