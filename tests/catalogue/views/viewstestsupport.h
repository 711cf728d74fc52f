#pragma once

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/views/catalogueindex.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/state/statecontainer.h"

#include "support/tempdatafolder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kelm::viewstest {

using namespace Qt::StringLiterals;

// An item as the sources make them: `type` none means no "type" extra (an M3U channel).
inline ContentItemPtr item(const QString &id, std::optional<QString> group, std::optional<QString> type = {},
                           bool local = false)
{
    ExtraMap extra;
    if (type)
        extra.insert(u"type"_s, *type);
    if (local)
        extra.insert(u"is_local"_s, true);
    return makeContentItem(id, id + u" name"_s, std::move(group), u"http://s.test/"_s + id, std::nullopt,
                           std::nullopt, std::move(extra));
}

inline CatalogueIndex indexOf(ContentList items)
{
    return CatalogueIndex(std::make_shared<const ContentList>(std::move(items)));
}

inline QStringList idsOf(const ContentList &items)
{
    QStringList ids;
    for (const ContentItemPtr &i : items)
        ids << i->id;
    return ids;
}

// Publishes a content list with data.
inline void publishItems(StateContainer &container, ContentList items)
{
    container.get(contentListProvider).publish(ContentListState::data(std::move(items)));
}

// The boxes the views write to, real files in a temporary data folder; reopen() starts again
// on the same files, as a new process would.
struct ViewsStoreTest : ::testing::Test {
    test::TempDataFolder data;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;

    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        open();
    }
    void TearDown() override { close(); }

    void open()
    {
        store = std::make_unique<BoxStore>();
        store->initialise(data.dataFolder());
        ASSERT_TRUE(registerRecordAdapters(*store).ok());
        for (const QString &name : {BoxNames::favorites, BoxNames::settings, BoxNames::resume})
            ASSERT_TRUE(store->open(name).ok()) << name.toStdString();
        container = std::make_unique<StateContainer>();
        container->setBoxStore(store.get());
    }
    void close()
    {
        container.reset();
        if (store)
            for (const QString &name : {BoxNames::favorites, BoxNames::settings, BoxNames::resume})
                box(name).waitForWrites();
        store.reset();
    }
    void reopen()
    {
        close();
        open();
    }
    Box &box(const QString &name) { return *store->box(name).value(); }
};

} // namespace kelm::viewstest
