// Stored form of the four record types and the rules for reading them back.
#include "core/box/adapterregistry.h"
#include "core/box/boxstore.h"
#include "core/box/boxvaluereader.h"
#include "core/box/boxvaluewriter.h"
#include "core/records/contentitem.h"
#include "core/records/contentitemadapter.h"
#include "core/records/epgprogrammeadapter.h"
#include "core/records/profile.h"
#include "core/records/profileadapter.h"
#include "core/records/recordadapters.h"
#include "core/records/scheduledrecording.h"
#include "core/records/scheduledrecordingadapter.h"
#include "core/records/storedepgprogramme.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A text value in the value encoding.
QByteArray txt(const QByteArray &utf8)
{
    // Layout is tag 04, the byte length as four little-endian bytes, then the UTF-8 bytes. For
    // example, txt("id") gives 04 02000000 69 64. The length counts bytes, not characters.
    QByteArray out = hex("04");
    char len[4];
    qToLittleEndian(quint32(utf8.size()), len);
    return out + QByteArray(len, 4) + utf8;
}

const QByteArray Null = hex("00");
const QByteArray False = hex("03 00");
// The integer 2: tag 01, then the double 2.0 in little-endian order. The same eight bytes under
// tag 02 are read as a double, which one of the error rows below relies on.
const QByteArray Two = hex("01 0000000000000040");
// Tag 0B, then a four-byte entry count of zero.
const QByteArray EmptyMap = hex("0B 00000000");

QByteArray field(int index, const QByteArray &value)
{
    return QByteArray(1, char(index)) + value;
}

// A record: type byte, field count, then the pairs as given.
QByteArray record(int typeId, std::initializer_list<QByteArray> pairs)
{
    // Type ids are stored shifted by 32, so the profile's id 3 becomes 35, or hex 23. The count is
    // one byte and follows the pairs given, so a record with a pair left out is still well formed.
    QByteArray out(1, char(typeId + 32));
    out += char(pairs.size());
    for (const QByteArray &p : pairs)
        out += p;
    return out;
}

class RecordAdapterTest : public ::testing::Test {
protected:
    // Reader and writer share this registry. It needs all four adapters, because a record's type
    // byte can be resolved only through a registered one.
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.add(std::make_shared<ContentItemAdapter>()).ok());
        ASSERT_TRUE(m_registry.add(std::make_shared<EpgProgrammeAdapter>()).ok());
        ASSERT_TRUE(m_registry.add(std::make_shared<ScheduledRecordingAdapter>()).ok());
        ASSERT_TRUE(m_registry.add(std::make_shared<ProfileAdapter>()).ok());
    }
    // Hands the Result back unchecked, so that the error tests can look at its message.
    Result<BoxValue> read(const QByteArray &bytes) const
    {
        BoxValueReader reader(bytes.constData(), bytes.size(), &m_registry);
        return reader.read();
    }
    QByteArray write(const BoxValue &value) const
    {
        QByteArray out;
        BoxValueWriter writer(out, &m_registry);
        EXPECT_TRUE(writer.write(value).ok());
        return out;
    }
    // Gives null when the read fails, when the value isn't a record or when the record is of
    // another type. Callers assert on the pointer before using it.
    template <typename T>
    std::shared_ptr<T> readAs(const QByteArray &bytes) const
    {
        Result<BoxValue> v = read(bytes);
        EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.errorMessage().toStdString());
        if (!v.ok() || !v->isRecord())
            return nullptr;
        return std::dynamic_pointer_cast<T>(*v->as<BoxValue::RecordPtr>());
    }

    AdapterRegistry m_registry;
};

// The nine ContentItem fields of a minimal item, by index.
std::vector<QByteArray> itemFields()
{
    // Each field must sit at the position equal to its index, because the tests below erase and
    // replace entries by position. Fields 6, 7 and 8 are flag, extra and schemaVersion.
    return {field(0, txt("id")), field(1, txt("name")), field(2, Null),     field(3, txt("url")), field(4, Null),
            field(5, Null),      field(6, False),       field(7, EmptyMap), field(8, Two)};
}

QByteArray itemRecord(std::vector<QByteArray> fields)
{
    // Content items have type id 0, so the type byte is 32 itself. The count comes from the
    // vector, so adding or erasing a field keeps it in step with the pairs.
    QByteArray out(1, char(32));
    out += char(fields.size());
    for (const QByteArray &f : fields)
        out += f;
    return out;
}

} // namespace

TEST_F(RecordAdapterTest, ProfileHasItsExactStoredForm)
{
    auto profile = std::make_shared<Profile>(QStringLiteral("i"), QStringLiteral("n"));
    // Hex 23 is type id 3 plus 32, and 07 is the field count. Host, user and password were not
    // given and are stored as empty texts, while the two optional addresses are stored as null, so
    // all seven pairs are present. Comparing as hex makes a mismatch readable.
    EXPECT_EQ(write(BoxValue(profile)).toHex(' '),
              hex("23 07  00 04 01000000 69  01 04 01000000 6E  02 04 00000000  03 04 00000000  04 04 00000000"
                  "  05 00  06 00")
                  .toHex(' '));
    // A minimal item: type byte 32, nine fields in index order.
    EXPECT_EQ(write(BoxValue(makeContentItem("id", "name", std::nullopt, "url"))), itemRecord(itemFields()));
}

TEST_F(RecordAdapterTest, ContentItemRoundTripsFieldByFieldWithNestedExtras)
{
    // This item ends up as a record inside a list inside the other item's extra map, so writing
    // and reading it must go through the adapter registry again at depth.
    auto episode = makeContentItem("ep1", "Episode 1", QStringLiteral("Série"), "file:///s/e1.mkv");
    episode->extra.insert("season", "1");
    auto item = makeContentItem("loc_ser_123", "Série", QStringLiteral("📁 SÉRIES LOCALES"), "LOCAL_SERIES",
                                QStringLiteral("http://img/p.jpg"), std::nullopt);
    item->extra.insert("type", "series");
    item->extra.insert("is_local", true);
    item->extra.insert("tv_archive", 1);
    item->extra.insert("rating", 7.5);
    // A key with a null value is not the same as no key: it has to survive the round trip and
    // still count as an entry.
    item->extra.insert("year", BoxValue());
    item->extra.insert("local_episodes", BoxValue(BoxValue::List{BoxValue(episode)}));

    auto back = readAs<ContentItem>(write(BoxValue(item)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, item->id);
    EXPECT_EQ(back->name, item->name);
    EXPECT_EQ(back->group, item->group);
    EXPECT_EQ(back->url, item->url);
    EXPECT_EQ(back->logo, item->logo);
    EXPECT_EQ(back->epgId, std::nullopt);
    EXPECT_FALSE(back->flag);
    // Never set above, so this is the value a new item starts with.
    EXPECT_EQ(back->schemaVersion, 2);
    // The six keys inserted above, with year counted despite its null value.
    ASSERT_EQ(back->extra.size(), 6);
    EXPECT_EQ(back->extra.text(u"type"), QStringLiteral("series"));
    EXPECT_TRUE(back->extra.isTrue(u"is_local"));
    EXPECT_TRUE(back->extra.value(u"tv_archive") == BoxValue(1));
    EXPECT_TRUE(back->extra.value(u"rating") == BoxValue(7.5));
    EXPECT_TRUE(back->extra.contains(u"year"));
    EXPECT_TRUE(back->extra.value(u"year").isNull());
    const auto *episodes = back->extra.find(u"local_episodes")->as<BoxValue::List>();
    ASSERT_TRUE(episodes);
    ASSERT_EQ(episodes->size(), 1u);
    auto ep = std::dynamic_pointer_cast<ContentItem>(*episodes->front().as<BoxValue::RecordPtr>());
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->url, QStringLiteral("file:///s/e1.mkv"));
    EXPECT_EQ(ep->extra.text(u"season"), QStringLiteral("1"));
    EXPECT_EQ(ep->group, QStringLiteral("Série"));
}

TEST_F(RecordAdapterTest, ReadRulesForFieldsAndCounts)
{
    // Count 10 whose tenth pair has an index the type does not know: ignored.
    auto withUnknown = itemFields();
    // itemRecord takes the count from the vector, so it becomes 10 and the reader has to consume
    // the extra pair to end up in the right place.
    withUnknown.push_back(field(9, txt("ignored")));
    auto item = readAs<ContentItem>(itemRecord(withUnknown));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, QStringLiteral("name"));

    // A later pair with the same index replaces the earlier one.
    auto repeated = itemFields();
    // Index 1 now occurs twice, first with name and then with second. Pairs are applied in stored
    // order, so the last one stays.
    repeated.push_back(field(1, txt("second")));
    item = readAs<ContentItem>(itemRecord(repeated));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, QStringLiteral("second"));

    // Profile without id: a new UUID v4 at every read.
    const QByteArray noId = record(3, {field(1, txt("n")), field(2, txt("h")), field(3, txt("u")), field(4, txt("p")),
                                       field(5, txt("m")), field(6, Null)});
    auto a = readAs<Profile>(noId);
    auto b = readAs<Profile>(noId);
    ASSERT_TRUE(a && b);
    // QUuid::Random is version 4. The same bytes give a different id at each read, so such an id
    // can't identify the record across two reads.
    EXPECT_EQ(QUuid(a->id).version(), QUuid::Random);
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->password, QStringLiteral("p"));

    // Profile with field 5 absent: m3uUrl none.
    auto noM3u = readAs<Profile>(record(3, {field(0, txt("id")), field(1, txt("n")), field(2, txt("")),
                                            field(3, txt("")), field(4, txt(""))}));
    ASSERT_TRUE(noM3u);
    // Field 6 is left out as well. The optional fields may be absent, while a missing host is an
    // error in the next test.
    EXPECT_EQ(noM3u->m3uUrl, std::nullopt);
    EXPECT_EQ(noM3u->id, QStringLiteral("id"));
}

TEST_F(RecordAdapterTest, MissingRequiredFieldsAndWrongTypesAreErrors)
{
    // Erasing a field also lowers the count to 8, so the bytes stay well formed and the error is
    // about the missing field, not about running out of input.
    auto without = [](int index) {
        auto f = itemFields();
        f.erase(f.begin() + index);
        return itemRecord(f);
    };
    // Keeps the index and the position and changes only the value, so the type check is what
    // fails.
    auto replaced = [](int index, const QByteArray &value) {
        auto f = itemFields();
        f[index] = field(index, value);
        return itemRecord(f);
    };
    // Each row breaks one thing. The non-text key is a map with one entry whose key and value are
    // both null. The last row keeps 20 bytes: 2 for the header, 8 for the id pair and 10 for the
    // name pair. The cut therefore falls between two pairs, and only the count of nine shows that
    // more should follow.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *error;
    } rows[] = {
        {"item without schemaVersion", without(8), "field 8 (schemaVersion) is missing"},
        {"item without flag", without(6), "field 6 (flag) is missing"},
        {"item without extra", without(7), "field 7 (extra) is missing"},
        {"item without id", without(0), "field 0 (id) is missing"},
        {"item name not a text", replaced(1, Two), "field 1 (name) is of another type"},
        {"item schemaVersion a double", replaced(8, hex("02 0000000000000040")), "field 8 (schemaVersion)"},
        {"extra with a non-text key", replaced(7, hex("0B 01000000 00 00")), "a key of extra is not a text"},
        {"profile without host", record(3, {field(0, txt("i")), field(1, txt("n")), field(3, txt("")), field(4, txt("")),
                                            field(5, Null), field(6, Null)}),
         "field 2 (host) is missing"},
        {"recording start not a date", record(2, {field(0, txt("i")), field(1, txt("c")), field(2, txt("u")),
                                                  field(3, Two), field(4, hex("12 0000000000000000 01")),
                                                  field(5, False), field(6, False)}),
         "field 3 (start)"},
        {"programme without title", record(1, {field(0, txt("c")), field(1, hex("12 0000000000000000 01")),
                                               field(2, hex("12 0000000000000000 01"))}),
         "field 3 (title) is missing"},
        {"bytes end before the pairs", itemRecord(itemFields()).left(20), "Not enough bytes available."},
    };
    for (const auto &row : rows) {
        // Adds the row's name to a failure message. A failed ASSERT below still ends the whole
        // test, so later rows would not run.
        SCOPED_TRACE(row.name);
        Result<BoxValue> v = read(row.bytes);
        ASSERT_FALSE(v.ok());
        EXPECT_TRUE(v.errorMessage().contains(QLatin1String(row.error))) << v.errorMessage().toStdString();
    }
}

TEST_F(RecordAdapterTest, ScheduleAndProgrammeRoundTrip)
{
    auto rec = std::make_shared<ScheduledRecording>();
    rec->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    rec->channelName = QStringLiteral("France 2");
    rec->channelUrl = QStringLiteral("http://h/live/u/p/2.ts");
    // The two times are one hour apart (3,600,000 ms) and carry different flags, so a round trip
    // that mixed them up or dropped the flag would be noticed.
    rec->start = BoxDateTime{1765951200000, false};
    rec->end = BoxDateTime{1765954800000, true};
    rec->isActive = true;
    auto r = readAs<ScheduledRecording>(write(BoxValue(rec)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, rec->id);
    EXPECT_EQ(r->channelName, rec->channelName);
    EXPECT_EQ(r->channelUrl, rec->channelUrl);
    EXPECT_EQ(r->start, rec->start);
    EXPECT_EQ(r->end, rec->end);
    EXPECT_FALSE(r->isCompleted);
    EXPECT_TRUE(r->isActive);

    EpgProgramme programme{QStringLiteral("tf1.fr"), 1765951200000, 1765954800000, QStringLiteral("Journal"), std::nullopt};
    const QByteArray bytes = write(BoxValue(std::make_shared<StoredEpgProgramme>(programme)));
    // Type id 1 plus 32. The next line expects five pairs although the last member is none, so an
    // empty optional is still written as a pair.
    EXPECT_EQ(quint8(bytes[0]), 33);
    EXPECT_EQ(quint8(bytes[1]), 5);
    auto p = readAs<StoredEpgProgramme>(bytes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->programme, programme);
}

TEST(RecordAdapters, RegisteredInTypeIdOrderAndOnlyOnce)
{
    BoxStore store;
    ASSERT_TRUE(registerRecordAdapters(store).ok());
    // Looks adapters up by id and also asks each for its own, so one registered under the wrong
    // number would be caught.
    for (int id = 0; id < 4; ++id) {
        ASSERT_NE(store.adapterForTypeId(id), nullptr);
        EXPECT_EQ(store.adapterForTypeId(id)->typeId(), id);
    }
    // The second call fails on its very first adapter, so the message names type id 0.
    Result<void> again = registerRecordAdapters(store);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.errorMessage(), QStringLiteral("There is already a TypeAdapter for typeId 0."));
}

TEST(RecordAdapters, RecordsSurviveARestartAndSaveUnderTheirKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString profileId;
    {
        // The inner scope destroys this store before the next one opens the same folder, so the
        // later reads have to come from the files.
        BoxStore store;
        store.initialise(dir.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        Box *profiles = store.open("profilesBox").value();
        auto profile = std::make_shared<Profile>(std::nullopt, "Maison", "http://srv:8080", "user", "s3cret",
                                                 std::nullopt, QStringLiteral("http://srv/epg.xml"));
        profileId = profile->id;
        // result() blocks until the write is done, so no event loop or coroutine is needed here.
        ASSERT_TRUE(profiles->add(profile).second.result().ok());

        Box *channels = store.open("channelsBox").value();
        auto item = makeContentItem(profileId + "_42", "TF1", QStringLiteral("FR"), "http://srv/live/u/p/42.ts");
        item->extra.insert("original_id", "42");
        ASSERT_TRUE(channels->add(item).second.result().ok());
        // A record read or stored is updated by putting it again under its own key.
        item->extra.insert("epgId", "tf1.fr");
        // box() and key() are set once the record has been added. Putting it under that key writes
        // a new version and leaves the box with one entry.
        ASSERT_TRUE(item->box()->put(*item->key(), item).result().ok());
    }
    BoxStore store;
    store.initialise(dir.path());
    ASSERT_TRUE(registerRecordAdapters(store).ok());
    // Opened as profilesBox above: box names ignore case, so this finds the same data.
    Box *profiles = store.open("PROFILESBOX").value();
    auto profile = std::dynamic_pointer_cast<Profile>(*profiles->getAt(0).value().as<BoxValue::RecordPtr>());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->id, profileId);
    EXPECT_EQ(profile->password, QStringLiteral("s3cret"));
    EXPECT_EQ(profile->m3uUrl, std::nullopt);
    EXPECT_EQ(profile->epgUrl, QStringLiteral("http://srv/epg.xml"));

    Box *channels = store.open("channelsBox").value();
    EXPECT_EQ(channels->length().value(), 1);
    // The first record added without a key gets key 0. get() looks up by key, whereas getAt()
    // above goes by position.
    auto item = std::dynamic_pointer_cast<ContentItem>(*channels->get(0).value().as<BoxValue::RecordPtr>());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->extra.text(u"epgId"), QStringLiteral("tf1.fr"));
    EXPECT_EQ(item->extra.text(u"original_id"), QStringLiteral("42"));
    // The file holds two frames for the item, one from the add and one from the put. The first is
    // superseded, which makes one obsolete frame.
    EXPECT_EQ(channels->obsoleteFrameCount(), 1);
}

TEST(RecordAdapters, ABoxWithAnUnreadableRecordFailsToOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // Written with the adapters registered and closed at the end of the scope, so the file
        // itself is valid and only the second store lacks what it needs to read it.
        BoxStore store;
        store.initialise(dir.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        ASSERT_TRUE(store.open("channelsBox").value()->add(makeContentItem("a", "A", std::nullopt, "u")).second.result().ok());
    }
    // Opened without the adapters, the record's type byte is unknown.
    BoxStore store;
    store.initialise(dir.path());
    Result<Box *> box = store.open("channelsBox");
    // One unreadable record fails the whole open; the box isn't opened with that record skipped.
    ASSERT_FALSE(box.ok());
    // The number is the raw type byte, not the adapter's id: a content item has id 0 and is stored
    // as 32.
    EXPECT_TRUE(box.errorMessage().contains("Cannot read, unknown typeId: 32. Did you forget to register an adapter?"));
}
