/*
 * Builds content items for the player tests and gives each test its own store and state container,
 * set up in dependency order and released in reverse.
 */
#include "playertestsupport.h"

namespace kelm::test {

ContentItemPtr playerItem(const QString &id, const QString &name, const QString &url,
                          std::initializer_list<std::pair<QString, BoxValue>> extra)
{
    ExtraMap map;
    for (const auto &[key, value] : extra)
        map.insert(key, value);
    return makeContentItem(id, name, std::optional<QString>(QStringLiteral("Group")), url, std::nullopt, std::nullopt,
                           std::move(map));
}

void PlayerFixture::SetUp()
{
    ASSERT_TRUE(data.isValid());
    store = std::make_unique<BoxStore>();
    store->initialise(data.dataFolder());
    // Adapters are registered before the boxes are opened, so that stored records can be read.
    ASSERT_TRUE(registerRecordAdapters(*store).ok());
    ASSERT_TRUE(store->open(BoxNames::settings).ok());
    ASSERT_TRUE(store->open(BoxNames::resume).ok());
    container = std::make_unique<StateContainer>();
    container->setBoxStore(store.get());
}

void PlayerFixture::TearDown()
{
    // The container goes first because it holds a plain pointer to the store.
    container.reset();
    store.reset();
}

} // namespace kelm::test
