/*
 * Feeds Xtream replies, recorded from panels or written inline, to the category, stream and
 * catalogue parsers and checks the items, maps and errors that come out. Stream tests that expect
 * success go through parseOk, which parses under one shared account and profile; a category map is
 * built first and passed in, because it turns a category id into an item's group. Tests that
 * expect an error call the parsers directly, since parseOk reports any error as a test failure.
 * The catalogue tests put one reply per kind into an XtreamCatalogueInput and check order, partial
 * failure and the handing over of buffers.
 */
#include "catalogue/xtream/xtreamcatalogueparser.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utility>

using namespace kelm;

namespace {

// The space in the password is deliberate: URLs must show it as "pa%20ss" while the extra map must
// keep it as "pa ss".
const XtreamAccount account{QStringLiteral("http://panel.example"), QStringLiteral("user"),
                            QStringLiteral("pa ss")};
// Item ids are this text, an underscore and the panel's id, so stream 10000 becomes "p1_10000".
const QString profile = QStringLiteral("p1");

// Reads from the source tree through a compile-time path, so the tests do not depend on the
// directory they are run from.
QByteArray recorded(const char *name)
{
    QFile file(QStringLiteral(KELM_SOURCE_DIR "/tests/data/xtream/") + QString::fromUtf8(name));
    // A function that returns a value cannot use the ASSERT macros. A missing file is recorded as
    // a failure, then an empty array goes back and the caller fails on its own checks too.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing test data " << name;
    return file.readAll();
}

// With no category map given, items get the default group of their kind.
ContentList parseOk(const QByteArray &json, XtreamKind kind, const XtreamCategoryMap &cats = {})
{
    ContentList out;
    const Result<int> parsed = parseXtreamStreams(json, kind, cats, account, profile, out);
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.errorMessage().toStdString());
    // The count is read only when there is one. It must equal the size of the list because the
    // list was empty before the call; entries the parser skips are therefore not counted.
    if (parsed)
        EXPECT_EQ(*parsed, int(out.size()));
    return out;
}

XtreamCategoryMap categories(const QByteArray &json)
{
    XtreamCategoryMap map;
    EXPECT_TRUE(parseXtreamCategories(json, map).ok());
    return map;
}

} // namespace

TEST(XtreamParse, LiveItemFromARecordedPanel)
{
    const ContentList items = parseOk(recorded("iptvnator_minimal_get_live_streams.json"), XtreamKind::Live,
                                      categories(recorded("iptvnator_minimal_get_live_categories.json")));
    // The size is asserted, not merely expected, because front() on an empty list is undefined
    // behaviour.
    ASSERT_EQ(items.size(), 10u);
    const ContentItem &first = *items.front();
    EXPECT_EQ(first.id, "p1_10000");
    EXPECT_EQ(first.name, "Daniel LLC TV");
    EXPECT_EQ(first.group, "News");
    EXPECT_EQ(first.url, "http://panel.example/live/user/pa%20ss/10000.ts");
    EXPECT_EQ(first.logo, "https://picsum.photos/seed/live-10000/100/100");
    EXPECT_EQ(first.epgId, "channel-10000.mock");
    EXPECT_FALSE(first.flag);
    // A literal on purpose: a change of the schema version has to be noticed here.
    EXPECT_EQ(first.schemaVersion, 2);
    // Comparing the whole map catches a key too many as well as a missing one. The panel's id is
    // held as text, the archive values stay numbers, and the password is stored unencoded.
    const ExtraMap expected{{QStringLiteral("type"), QStringLiteral("live")},
                            {QStringLiteral("account_host"), account.host},
                            {QStringLiteral("account_user"), account.user},
                            {QStringLiteral("account_pass"), account.pass},
                            {QStringLiteral("profile_id"), profile},
                            {QStringLiteral("original_id"), QStringLiteral("10000")},
                            {QStringLiteral("tv_archive"), 1},
                            {QStringLiteral("epgId"), QStringLiteral("channel-10000.mock")},
                            {QStringLiteral("tv_archive_duration"), 3}};
    EXPECT_EQ(first.extra, expected);
    // Server order is kept.
    EXPECT_EQ(items.back()->id, "p1_10009");
}

TEST(XtreamParse, FilmAndSeriesItemsFromRecordedPanels)
{
    // The group of a film comes from the recorded category list, which is parsed before the films
    // are.
    const ContentList films = parseOk(recorded("ektotv_movies.json"), XtreamKind::Movie,
                                      categories(recorded("ektotv_categories.json")));
    ASSERT_EQ(films.size(), 2u);
    const ContentItem &film = *films.front();
    EXPECT_EQ(film.id, "p1_935703");
    EXPECT_EQ(film.group, "Sports");
    EXPECT_EQ(film.url, "http://panel.example/movie/user/pa%20ss/935703.mp4");
    EXPECT_EQ(film.extra.text(u"type"), "movie");
    // A rating keeps the JSON type it arrived with: here the number 5.5, in the series reply below
    // the text "7.4".
    EXPECT_EQ(film.extra.value(u"rating"), BoxValue(5.5));
    EXPECT_EQ(film.extra.value(u"year"), BoxValue("2024"));
    EXPECT_TRUE(film.extra.text(u"plot").startsWith(u"Four friends"));
    EXPECT_EQ(film.extra.text(u"account_pass"), account.pass);
    // The guide id is left unset for a film, which differs from an id that is set but empty.
    EXPECT_FALSE(film.epgId.has_value());

    const ContentList series = parseOk(recorded("iptvnator_minimal_get_series.json"), XtreamKind::Series);
    ASSERT_EQ(series.size(), 10u);
    const ContentItem &show = *series.front();
    EXPECT_EQ(show.id, "p1_30000");
    EXPECT_EQ(show.group, "Séries"); // category 301 is unknown without the category list
    // A series gets a fixed marker instead of a playable address; its panel id stays available in
    // original_id.
    EXPECT_EQ(show.url, "SERIES_CONTAINER");
    EXPECT_EQ(show.logo, "https://picsum.photos/seed/series-30000/300/450");
    EXPECT_EQ(show.extra.value(u"rating"), BoxValue("7.4"));
    // The year of a series can hold a full date: the text is passed on as it came and not cut to
    // "2020".
    EXPECT_EQ(show.extra.value(u"year"), BoxValue("2020-07-02"));
    EXPECT_EQ(show.extra.text(u"original_id"), "30000");
}

TEST(XtreamParse, NumbersAndTextsFromDifferentPanelsGiveTheSameItem)
{
    XtreamCategoryMap cats;
    // The first category id is a number and the second a string. Both must become text keys, so
    // that a stream's 7 and "7" find the same "Kids" entry.
    ASSERT_TRUE(parseXtreamCategories(R"([{"category_id":7,"category_name":"Kids"},
                                          {"category_id":"8","category_name":"News"}])",
                                      cats).ok());
    // The same channel with numeric fields, with those fields as strings, and with the archive off
    // and no depth sent.
    const char *shapes[] = {
        R"([{"stream_id":42,"name":"A","category_id":7,"epg_channel_id":"a.fr","tv_archive":1,"tv_archive_duration":7}])",
        R"([{"stream_id":"42","name":"A","category_id":"7","epg_channel_id":"a.fr","tv_archive":"1","tv_archive_duration":"7"}])",
        R"([{"stream_id":42,"name":"A","category_id":7,"epg_channel_id":"a.fr","tv_archive":0}])",
    };
    // What identifies and plays the item must not depend on the shape. The archive fields are left
    // out of this loop because they do depend on it.
    for (const char *json : shapes) {
        const ContentList items = parseOk(json, XtreamKind::Live, cats);
        ASSERT_EQ(items.size(), 1u) << json;
        EXPECT_EQ(items[0]->id, "p1_42") << json;
        EXPECT_EQ(items[0]->group, "Kids") << json;
        EXPECT_EQ(items[0]->url, "http://panel.example/live/user/pa%20ss/42.ts") << json;
        EXPECT_EQ(items[0]->extra.text(u"original_id"), "42") << json;
    }
    // tv_archive stays as it came: the player accepts both 1 and "1".
    EXPECT_EQ(parseOk(shapes[0], XtreamKind::Live, cats)[0]->extra.value(u"tv_archive"), BoxValue(1));
    EXPECT_EQ(parseOk(shapes[1], XtreamKind::Live, cats)[0]->extra.value(u"tv_archive"), BoxValue("1"));
    // So does the archive's depth in days; a panel that sends none leaves the key out.
    EXPECT_EQ(parseOk(shapes[0], XtreamKind::Live, cats)[0]->extra.value(u"tv_archive_duration"), BoxValue(7));
    EXPECT_EQ(parseOk(shapes[1], XtreamKind::Live, cats)[0]->extra.value(u"tv_archive_duration"), BoxValue("7"));
    // Asking contains() matters here: value() gives null for an absent key, so it could not tell a
    // key left out from one stored as null.
    EXPECT_FALSE(parseOk(shapes[2], XtreamKind::Live, cats)[0]->extra.contains(u"tv_archive_duration"));
}

TEST(XtreamParse, MissingAndEmptyFieldsFallBack)
{
    XtreamCategoryMap cats;
    // The map knows only category "1", which no entry below uses, so each of them has to take the
    // default group of its kind.
    cats.insert(QStringLiteral("1"), QStringLiteral("Films"));
    const ContentList live = parseOk(R"([
        {"stream_id":1,"name":"no category","stream_icon":"","epg_channel_id":null},
        {"stream_id":2,"name":"unknown category","category_id":"999","epg_channel_id":""},
        {"stream_id":3,"name":"null category","category_id":null}
    ])", XtreamKind::Live, cats);
    ASSERT_EQ(live.size(), 3u);
    // No category, an unknown one and a null one all end in "TV", and an empty stream_icon counts
    // as no logo, just like an absent one.
    for (const ContentItemPtr &item : live) {
        EXPECT_EQ(item->group, "TV") << item->name.toStdString();
        EXPECT_FALSE(item->logo.has_value()) << item->name.toStdString();
    }
    // Only an absent or null epg_channel_id gives no guide id; "" is an id of "".
    EXPECT_FALSE(live[0]->epgId.has_value());
    EXPECT_TRUE(live[0]->extra.value(u"epgId").isNull());
    // A null QString equals an empty one, so this line demands an id that is set and has no
    // characters.
    EXPECT_EQ(live[1]->epgId, std::optional<QString>(QString()));
    EXPECT_EQ(live[1]->extra.value(u"epgId"), BoxValue(QString()));
    EXPECT_FALSE(live[2]->epgId.has_value());
    EXPECT_TRUE(live[2]->extra.value(u"epgId").isNull());

    // The extension is absent, null and given in turn. The plot is missing in the second entry and
    // null in the third, so another field has to supply it.
    const ContentList films = parseOk(R"([
        {"stream_id":5,"name":"F","category_id":"2","stream_icon":""},
        {"stream_id":6,"name":"G","container_extension":null,"description":"from description"},
        {"stream_id":7,"name":"H","container_extension":"mkv","plot":null,"info":"from info"}
    ])", XtreamKind::Movie, cats);
    ASSERT_EQ(films.size(), 3u);
    EXPECT_EQ(films[0]->group, "VOD");
    EXPECT_FALSE(films[0]->logo.has_value());
    EXPECT_TRUE(films[0]->url.endsWith(u"/5.mp4"));
    EXPECT_TRUE(films[1]->url.endsWith(u"/6.mp4"));
    // With no "plot" at all the text is taken from "description".
    EXPECT_EQ(films[1]->extra.text(u"plot"), "from description");
    EXPECT_TRUE(films[2]->url.endsWith(u"/7.mkv"));
    // A null "plot" counts as missing too, and the text in "info" takes its place.
    EXPECT_EQ(films[2]->extra.text(u"plot"), "from info");
    EXPECT_TRUE(films[0]->extra.value(u"rating").isNull());

    // Series use other field names than streams: series_id for the id and cover for the picture.
    // An empty cover gives no logo.
    const ContentList series = parseOk(R"([{"series_id":9,"name":"S","cover":""}])", XtreamKind::Series);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0]->group, "Séries");
    EXPECT_FALSE(series[0]->logo.has_value());
}

TEST(XtreamParse, BrokenEntriesAreSkippedAndTheRestKept)
{
    // Of nine entries four are no objects and four have no usable id: absent, null, empty or an
    // object. The last one has an icon of the wrong type, which costs it only the logo, since an
    // item can exist without one.
    const ContentList items = parseOk(R"([
        "not an object", 17, null, [1, 2],
        {"name":"no id"},
        {"stream_id":null,"name":"null id"},
        {"stream_id":"","name":"empty id"},
        {"stream_id":{"nested":1},"name":"object id"},
        {"stream_id":11,"name":"kept","stream_icon":{"weird":true}}
    ])", XtreamKind::Live);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->name, "kept");
    EXPECT_FALSE(items[0]->logo.has_value());
}

TEST(XtreamParse, TwoAccountsWithTheSameStreamIdGiveDistinctItems)
{
    const QByteArray json = R"([{"stream_id":1,"name":"Same"}])";
    ContentList out;
    // Both calls are given the same list. The second must append to it, so that one list can
    // gather several replies.
    ASSERT_TRUE(parseXtreamStreams(json, XtreamKind::Live, {}, account, QStringLiteral("A"), out).ok());
    ASSERT_TRUE(parseXtreamStreams(json, XtreamKind::Live, {}, account, QStringLiteral("B"), out).ok());
    ASSERT_EQ(out.size(), 2u);
    // Stream 1 exists in both accounts; the profile prefix alone keeps the two ids apart.
    EXPECT_EQ(out[0]->id, "A_1");
    EXPECT_EQ(out[1]->id, "B_1");
    EXPECT_EQ(out[1]->extra.text(u"profile_id"), "B");
}

TEST(XtreamParse, TextDecoding)
{
    // Escapes, astral characters and a Latin-1 byte that a careless panel let through.
    QByteArray json = R"([{"stream_id":1,"name":"Caf\u00e9 \"Live\" \ud83d\udcfa"},{"stream_id":2,"name":"X"}])";
    const ContentList escaped = parseOk(json, XtreamKind::Live);
    ASSERT_EQ(escaped.size(), 2u);
    EXPECT_EQ(escaped[0]->name, QString::fromUtf8("Café \"Live\" 📺"));

    // In UTF-8 the byte E9 announces two more bytes, but a quote follows. Only that byte may be
    // replaced, by one U+FFFD: were the quote swallowed with it, the name would not end and the
    // second item would be lost.
    QByteArray latin1 = "[{\"stream_id\":1,\"name\":\"Caf\xe9\"},{\"stream_id\":2,\"name\":\"Ok\"}]";
    const ContentList repaired = parseOk(latin1, XtreamKind::Live);
    ASSERT_EQ(repaired.size(), 2u);
    EXPECT_EQ(repaired[0]->name, QString::fromUtf8("Caf\uFFFD"));
    EXPECT_EQ(repaired[1]->name, "Ok");

    // A byte-order mark is dropped at the start of a text only, as any UTF-8 decoding does.
    QByteArray marked = "[{\"stream_id\":1,\"name\":\"\xEF\xBB\xBFTF1\",\"plot\":\"a\xEF\xBB\xBF\"}]";
    // The mark stands at the start of the name and at the end of the plot, so the same three bytes
    // vanish in one text and stay as U+FEFF in the other.
    const ContentList bom = parseOk(marked, XtreamKind::Movie);
    ASSERT_EQ(bom.size(), 1u);
    EXPECT_EQ(bom[0]->name, "TF1");
    EXPECT_EQ(bom[0]->extra.text(u"plot"), QString::fromUtf8("a\uFEFF"));
}

// Ids and extensions that need percent-encoding grow in the URL; the texts of many items
// share blocks of memory, and whatever survives the list stays intact.
TEST(XtreamParse, EncodedUrlsAndTextsThatOutliveTheList)
{
    QByteArray json = "[";
    // Each id holds an accent and a space. "é 0" is 4 bytes long and takes 10 characters in the
    // URL: six for the accent, three for the space, one for the digit.
    for (int i = 0; i < 30'000; ++i) {
        if (i)
            json += ',';
        json += "{\"stream_id\":\"é " + QByteArray::number(i) + "\",\"name\":\"Film " + QByteArray::number(i)
                + "\",\"container_extension\":\"m k\",\"plot\":\"Plot " + QByteArray::number(i) + "\"}";
    }
    json += "]";
    ContentList items = parseOk(json, XtreamKind::Movie);
    ASSERT_EQ(items.size(), 30'000u);
    // An item, a URL and a boxed plot are taken from the end, the start and the middle of the
    // list. This must happen before clear(), which releases the list's own hold on the items.
    const ContentItemPtr last = items.back();
    const QString firstUrl = items.front()->url;
    const BoxValue middlePlot = items[15'000]->extra.value(u"plot");
    items.clear();
    // From here on the texts are read after the list has let go of its items, so each kept value
    // must itself keep its memory alive.
    EXPECT_EQ(firstUrl, "http://panel.example/movie/user/pa%20ss/%C3%A9%200.m%20k");
    EXPECT_EQ(last->url, "http://panel.example/movie/user/pa%20ss/%C3%A9%2029999.m%20k");
    // Only the URL is encoded: the id, the name and original_id keep the accent and the space.
    EXPECT_EQ(last->id, QString::fromUtf8("p1_é 29999"));
    EXPECT_EQ(last->name, "Film 29999");
    EXPECT_EQ(last->extra.text(u"original_id"), QString::fromUtf8("é 29999"));
    EXPECT_EQ(middlePlot, BoxValue(QStringLiteral("Plot 15000")));
}

TEST(XtreamParse, NumbersBeyondAnyMachineTypeDoNotSinkTheList)
{
    // One entry with an absurd stamp; the strings that look like numbers stay untouched.
    const ContentList items = parseOk(R"([
        {"stream_id":1,"name":"123456789012345678901234567890","added":123456789012345678901234567890},
        {"stream_id":2,"name":"B \"9\" 99999999999999999999999","rating":1.5e400},
        {"stream_id":18446744073709551615,"name":"C","tv_archive":-1}
    ])", XtreamKind::Live);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->name, "123456789012345678901234567890");
    EXPECT_EQ(items[1]->name, "B \"9\" 99999999999999999999999");
    // This is the largest unsigned 64-bit value, beyond the signed range; a detour through a
    // double would round it to another id.
    EXPECT_EQ(items[2]->id, "p1_18446744073709551615");
    EXPECT_EQ(items[2]->extra.value(u"tv_archive"), BoxValue(-1));
}

TEST(XtreamParse, UnusableRepliesAreErrors)
{
    // Each message is a fragment the error text must contain, so the rest of the wording is free
    // to change.
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"", "Réponse vide"},
        {"  \r\n ", "Réponse vide"},
        {"<html><body>502 Bad Gateway</body></html>", "HTML"},
        {"\n <!DOCTYPE html><html></html>", "HTML"},
        {R"([{"stream_id":1,"name":"cut)", "non JSON"},
        {R"({"user_info":{"auth":0}})", "Identifiants refusés"},
        {R"({"error":"not found"})", "pas une liste"},
        {"null", "pas une liste"},
    };
    // White space alone counts as empty, and HTML is recognised behind leading blanks. An object
    // with auth 0 is reported as refused credentials, while another object or null is merely not a
    // list.
    for (const auto &c : cases) {
        ContentList out;
        const Result<int> parsed = parseXtreamStreams(QByteArray(c.body), XtreamKind::Live, {}, account, profile, out);
        ASSERT_FALSE(parsed.ok()) << c.body;
        EXPECT_TRUE(parsed.errorMessage().contains(QString::fromUtf8(c.message)))
            << c.body << " -> " << parsed.errorMessage().toStdString();
        // The list that is cut short begins with a stream entry, yet a failed call must hand no
        // items to the caller.
        EXPECT_TRUE(out.empty());
    }
}

TEST(XtreamParse, CategoriesStopAtTheFirstNonObject)
{
    XtreamCategoryMap map;
    // The entry with a null id is passed over and reading goes on; the string "stop" ends it.
    // Stream lists behave differently: there a non-object is skipped like any other broken entry.
    const Result<int> read = parseXtreamCategories(
        R"([{"category_id":"1","category_name":"A"},{"category_id":2,"category_name":"B"},
            {"category_id":null,"category_name":"no id"},"stop",{"category_id":"3","category_name":"C"}])",
        map);
    ASSERT_TRUE(read.ok());
    // Only stored categories are counted: "1" and "2", not the one without an id.
    EXPECT_EQ(*read, 2);
    EXPECT_EQ(map.value(QStringLiteral("1")), "A");
    EXPECT_EQ(map.value(QStringLiteral("2")), "B");
    EXPECT_FALSE(map.contains(QStringLiteral("3")));

    // A reply that is no list leaves the map as it was.
    EXPECT_FALSE(parseXtreamCategories("<html>oops</html>", map).ok());
    EXPECT_FALSE(parseXtreamCategories(R"({"user_info":{"auth":0}})", map).ok());
    // Two entries from before the failed calls: neither call cleared the map or added to it.
    EXPECT_EQ(map.size(), 2);
}

TEST(XtreamCatalogue, KindsInOrderAndAnObjectReplyGivesNoItemsOfItsKind)
{
    XtreamCatalogueInput input;
    input.account = account;
    input.profileId = profile;
    input.liveJson = R"([{"stream_id":1,"name":"L1"},{"stream_id":2,"name":"L2"}])";
    input.vodJson = R"([{"stream_id":3,"name":"F1"}])";
    // With auth 1 this is no refusal, but it is no list either. Series then contribute nothing,
    // and the two usable replies still make the catalogue a success.
    input.seriesJson = R"({"user_info":{"auth":1}})";
    const Result<ContentList> items = parseXtreamCatalogue(input);
    ASSERT_TRUE(items.ok());
    QStringList names;
    // Joining name and type into one text lets a single comparison check order, kind and count.
    for (const ContentItemPtr &item : *items)
        names << item->name + u':' + item->type();
    EXPECT_EQ(names, QStringList({"L1:live", "L2:live", "F1:movie"}));
}

TEST(XtreamCatalogue, FailsOnlyWhenNoStreamReplyWasUsable)
{
    XtreamCatalogueInput input;
    input.account = account;
    input.profileId = profile;
    // All three requests failed: an error, never an empty catalogue that would replace the stored one.
    EXPECT_FALSE(parseXtreamCatalogue(input).ok());

    input.liveJson = "<html>Service Unavailable</html>";
    input.vodJson = R"({"user_info":{"auth":0}})";
    // One reply is an HTML page, one a refusal, and the series reply is still unset. The refusal
    // must show in the message, because it is what the user can act on.
    const Result<ContentList> refused = parseXtreamCatalogue(input);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains(u"Identifiants refusés"));
    EXPECT_FALSE(refused.errorMessage().contains(account.pass));

    // One honest empty list is a successful load of an empty account.
    input.seriesJson = "[]";
    // The two bad replies are still in the input; one usable list is enough to turn the result
    // into a success, even with nothing in it.
    const Result<ContentList> empty = parseXtreamCatalogue(input);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

// Replies handed over are parsed where they lie, after growing them by the parser's padding
// when nobody else holds them: the items are those of replies parsed from a copy, whether a
// reply is shared, already has the room, or must grow.
TEST(XtreamCatalogue, RepliesHandedOverGiveTheSameItems)
{
    XtreamCatalogueInput input;
    input.account = account;
    input.profileId = profile;
    input.liveJson = recorded("iptvnator_minimal_get_live_streams.json");
    input.vodJson = recorded("ektotv_movies.json");
    // The spare capacity makes this the reply that already has room for the padding.
    input.vodJson->reserve(input.vodJson->size() + 200);
    input.seriesJson = recorded("iptvnator_minimal_get_series.json");
    input.liveCats = categories(recorded("iptvnator_minimal_get_live_categories.json"));
    // Passed without a move, so the input stays filled for the second run. This run must come
    // first, as a moved-from input cannot be relied on.
    const Result<ContentList> copied = parseXtreamCatalogue(input);
    ASSERT_TRUE(copied.ok());
    // The recordings hold 10 channels, 2 films and 10 series, 22 in all. More than 20 is possible
    // only if all three kinds gave items.
    ASSERT_GT(copied->size(), 20u);

    // QByteArray shares its data between copies, so this second holder means that parsing in place
    // would write into bytes someone else still reads.
    const QByteArray sharedLive = *input.liveJson; // this one stays shared: it is copied
    const Result<ContentList> inPlace = parseXtreamCatalogue(std::move(input));
    ASSERT_TRUE(inPlace.ok());
    ASSERT_EQ(inPlace->size(), copied->size());
    // Items are compared by position, so a change of order fails as well as a change of content.
    for (size_t i = 0; i < copied->size(); ++i) {
        const ContentItem &a = *(*copied)[i];
        const ContentItem &b = *(*inPlace)[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.group, b.group);
        EXPECT_EQ(a.url, b.url);
        EXPECT_EQ(a.logo, b.logo);
        EXPECT_EQ(a.epgId, b.epgId);
        EXPECT_EQ(a.extra, b.extra) << i;
    }
    // The file is read afresh to show that the bytes of the shared reply were not altered.
    EXPECT_EQ(sharedLive, recorded("iptvnator_minimal_get_live_streams.json"));
}
