/*
 * Checks the path from a content list to an M3U playlist on disk. Items built by one small helper
 * go through writeM3u, whose bytes are compared exactly, and the text is parsed back to show that
 * it still reads as the same list. The export tests cover the steps around the writer: dropping
 * hidden groups and ids, completing the file name, saving, and wording the outcome for the user.
 * The tests that touch the disk work in a temporary folder, which goes away with its
 * QTemporaryDir.
 */
#include "catalogue/m3u/m3uparser.h"
#include "catalogue/m3u/m3uwriter.h"

#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// The optional arguments keep "absent" apart from "present but empty", a difference the writer's
// output depends on. Plain strings are read as UTF-8, so accented names can be written directly in
// the tests.
ContentItemPtr item(const char *id, const char *name, std::optional<QString> group, const char *url,
                    std::optional<QString> logo = {}, std::optional<QString> epgId = {})
{
    return makeContentItem(QString::fromUtf8(id), QString::fromUtf8(name), std::move(group),
                           QString::fromUtf8(url), std::move(logo), std::move(epgId));
}

TEST(M3uWriter, WritesHeaderAndTwoLinesPerItem)
{
    const ContentList items = {
        item("1", "TF1 HD", QStringLiteral("FR | Généraliste"), "http://s/1.ts", QStringLiteral("http://l/1.png"),
             QStringLiteral("tf1.fr")),
        item("2", "Film, the sequel", QStringLiteral("VOD"), "http://s/2.mkv"),
        item("3", "No group", std::nullopt, "http://s/3.ts", std::nullopt, QStringLiteral("")),
    };
    // Item 3 fixes the rules for gaps: a missing group is still written as an empty group-title, a
    // missing logo drops its attribute, and an EPG id that is present but empty is written as an
    // empty tvg-id. The comma in item 2 needs no escaping in the name.
    EXPECT_EQ(writeM3u(items),
              QByteArray("#EXTM3U\n"
                         "#EXTINF:-1 group-title=\"FR | Généraliste\" tvg-logo=\"http://l/1.png\" tvg-id=\"tf1.fr\",TF1 HD\n"
                         "http://s/1.ts\n"
                         "#EXTINF:-1 group-title=\"VOD\",Film, the sequel\n"
                         "http://s/2.mkv\n"
                         "#EXTINF:-1 group-title=\"\" tvg-id=\"\",No group\n"
                         "http://s/3.ts\n"));
    EXPECT_EQ(writeM3u({}), QByteArray("#EXTM3U\n"));
}

TEST(M3uWriter, ValuesCannotBreakTheLayout)
{
    // A name with a line break would otherwise add a URL line of its own; a quote would end
    // the attribute early.
    const ContentList items = {item("1", "Evil\nhttp://attacker/x", QStringLiteral("Films \"VO\""),
                                    "http://s/1.ts\r\nhttp://other", QStringLiteral("a\"b"))};
    const QByteArray text = writeM3u(items);
    // Quotes become apostrophes and each line-break character becomes one space, so the "\r\n" in
    // the URL leaves two spaces.
    EXPECT_EQ(text, QByteArray("#EXTM3U\n"
                               "#EXTINF:-1 group-title=\"Films 'VO'\" tvg-logo=\"a'b\",Evil http://attacker/x\n"
                               "http://s/1.ts  http://other\n"));
    const Result<ContentList> back = parseM3u(QByteArrayView(text), u"k");
    ASSERT_TRUE(back.ok());
    // A single item read back proves that neither the name nor the URL started an entry of its
    // own.
    EXPECT_EQ(back->size(), 1u);
}

TEST(M3uWriter, RoundTripKeepsEveryField)
{
    // The entries use another attribute order than the writer, a URL with a "|Referer=" suffix,
    // and an empty logo without a group. The text may therefore change on the way, so the test
    // compares two parsed lists and not two texts.
    const QByteArray original = "#EXTM3U\n"
                                "#EXTINF:-1 tvg-id=\"a.fr\" tvg-logo=\"http://l/a.png\" group-title=\"News\",A, with comma\n"
                                "http://s/a.ts\n"
                                "#EXTINF:-1 group-title=\"Télé\",É\n"
                                "http://s/b.ts|Referer=http://r/\n"
                                "#EXTINF:-1 tvg-logo=\"\",No group attribute\n"
                                "http://s/c.ts\n";
    const Result<ContentList> first = parseM3u(QByteArrayView(original), u"acc");
    ASSERT_TRUE(first.ok());
    // The view points into the temporary array that writeM3u returns. That array lives until the
    // end of this statement, so parsing has to be finished by then.
    const Result<ContentList> second = parseM3u(QByteArrayView(writeM3u(*first)), u"acc");
    ASSERT_TRUE(second.ok());
    // Fatal on purpose: the loop indexes the second list with the size of the first.
    ASSERT_EQ(second->size(), first->size());
    for (size_t i = 0; i < first->size(); ++i) {
        SCOPED_TRACE(i);
        const ContentItem &a = *(*first)[i];
        const ContentItem &b = *(*second)[i];
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.group, a.group);
        EXPECT_EQ(b.url, a.url);
        EXPECT_EQ(b.logo, a.logo);
        EXPECT_EQ(b.epgId, a.epgId);
    }
}

TEST(M3uExport, KeepsItemsThatAreNeitherInAHiddenGroupNorHidden)
{
    ContentList items = {
        item("1", "A", QStringLiteral("News"), "u1"),
        item("2", "B", QStringLiteral("Adult"), "u2"),
        item("3", "C", std::nullopt, "u3"),
        item("4", "D", QStringLiteral("News"), "u4"),
        item("5", "E", QStringLiteral("VOD"), "u5"),
    };
    // The extra value must not influence the filter: item 5 is kept or dropped by its group and id
    // like the others.
    items[4]->extra.insert(QStringLiteral("type"), BoxValue(QStringLiteral("movie")));

    struct Case {
        QSet<QString> groups;
        QSet<QString> ids;
        QStringList expected;
    };
    // A match on either the group or the id drops an item, and the order of the rest is kept. In
    // the third row News takes 1 and 4 and the id takes 5, which leaves 2 and 3. In the last row
    // the groups cannot reach item 3, which has none, so it goes by its id.
    const Case cases[] = {
        {{}, {}, {"1", "2", "3", "4", "5"}},
        {{QStringLiteral("Adult")}, {}, {"1", "3", "4", "5"}},
        {{QStringLiteral("News")}, {QStringLiteral("5")}, {"2", "3"}},
        {{QStringLiteral("")}, {QStringLiteral("3")}, {"1", "2", "4", "5"}},
        {{QStringLiteral("News"), QStringLiteral("Adult"), QStringLiteral("VOD")}, {QStringLiteral("3")}, {}},
    };
    for (const Case &c : cases) {
        QStringList kept;
        for (const auto &i : itemsForM3uExport(items, c.groups, c.ids))
            kept << i->id;
        EXPECT_EQ(kept, c.expected);
    }
}

TEST(M3uExport, AddsTheExtensionUnlessPresentInAnyCase)
{
    // The whole ending has to be ".m3u": "list.m3u8" and "list.txt" get the extension appended,
    // not swapped, and an existing one keeps its case.
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/list", "/tmp/list.m3u"},
        {"/tmp/list.m3u", "/tmp/list.m3u"},
        {"/tmp/LIST.M3U", "/tmp/LIST.M3U"},
        {"/tmp/list.M3u", "/tmp/list.M3u"},
        {"/tmp/list.m3u8", "/tmp/list.m3u8.m3u"},
        {"/tmp/list.txt", "/tmp/list.txt.m3u"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(withM3uExtension(QString::fromUtf8(in)), QString::fromUtf8(out));
    EXPECT_EQ(QString(kM3uExportFileName), QStringLiteral("playlist_clean.m3u"));
}

TEST(M3uExport, WritesTheFileAndReplacesOldContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("export.m3u"));
    {
        // The old file is far longer than the new playlist, so a write that did not truncate would
        // leave x bytes at the end and fail the last comparison. The inner scope closes the file
        // before the export starts.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    const ContentList items = {item("1", "A", QStringLiteral("G"), "http://s/a"),
                               item("2", "B", QStringLiteral("G"), "http://s/b")};

    // The path is passed without its extension, so the returned path shows that exportM3uFile adds
    // it.
    const Result<M3uExport> written = exportM3uFile(dir.filePath(QStringLiteral("export")), items);
    ASSERT_TRUE(written.ok()) << written.errorMessage().toStdString();
    EXPECT_EQ(written->path, target);
    EXPECT_EQ(written->count, 2);
    EXPECT_EQ(m3uExportMessage(written), QStringLiteral("2 chaînes exportées !"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), writeM3u(items));
}

TEST(M3uExport, FailureIsReportedAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The parent folder does not exist and the export is expected not to create it, so opening the
    // target fails.
    const QString target = dir.filePath(QStringLiteral("missing-folder/list.m3u"));
    const Result<M3uExport> written = exportM3uFile(target, {item("1", "A", std::nullopt, "u")});
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.errorMessage().isEmpty());
    // One function words both outcomes: a failed result gives the prefix followed by its own error
    // text.
    EXPECT_EQ(m3uExportMessage(written), QStringLiteral("Erreur: ") + written.errorMessage());
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
