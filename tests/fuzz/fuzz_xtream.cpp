// Arbitrary bytes as Xtream replies: first as a category list, then as each kind of stream
// list, with the categories that were read.
#include "fuzzsupport.h"

#include "catalogue/xtream/xtreamcatalogueparser.h"

// Sends one input through the category parser, the stream-list parser once per kind, and the
// whole-catalogue parser. The categories and the item list are shared by the stream calls, so each
// kind appends to what the earlier ones left. It aborts when a reported count differs from the
// list's growth, or an item lacks the profile prefix or a group.
KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView json(reinterpret_cast<const char *>(data), qsizetype(size));
    const kelm::XtreamAccount account = kelm::makeXtreamAccount(QStringLiteral("example.test"),
                                                                QStringLiteral("user"), QStringLiteral("pass"));
    kelm::XtreamCategoryMap cats;
    (void)kelm::parseXtreamCategories(json, cats);
    kelm::ContentList items;
    qsizetype before = 0;
    for (kelm::XtreamKind kind : {kelm::XtreamKind::Live, kelm::XtreamKind::Movie, kelm::XtreamKind::Series}) {
        kelm::Result<int> added = kelm::parseXtreamStreams(json, kind, cats, account, QStringLiteral("p1"), items);
        if (added && qsizetype(*added) != qsizetype(items.size()) - before)
            std::abort();
        // Updated after a failed parse too, so the next kind is measured from the list's real
        // size.
        before = qsizetype(items.size());
    }
    for (const auto &item : items)
        if (!item->id.startsWith(u"p1_") || !item->group)
            std::abort();

    kelm::XtreamCatalogueInput input;
    input.liveJson = json.toByteArray();
    input.seriesJson = json.toByteArray();
    input.account = account;
    input.profileId = QStringLiteral("p1");
    input.liveCats = cats;
    (void)kelm::parseXtreamCatalogue(input);
    return 0;
}
