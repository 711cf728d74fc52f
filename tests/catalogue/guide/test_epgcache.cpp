#include "catalogue/guide/epgcache.h"

#include "guidetestutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::guidetest;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

GuideMap sampleGuide()
{
    GuideMap map;
    // Channel order is first-seen order, not sorted: "zeta" before "alpha".
    map.insertOrReplace(QStringLiteral("zeta"),
                        {prog(QStringLiteral("zeta"), 1704139200000, 1704142800000, QStringLiteral("Z1")),
                         prog(QStringLiteral("zeta"), -5000, 0, QString(), QString())});
    const QString tricky = QStringLiteral("\"q\" \\ \n\t\r\b\f \u0001 / caf\u00E9 \u20AC ")
        + QString::fromUtf8("\xF0\x9F\x98\x80");
    map.insertOrReplace(QStringLiteral("Alpha \"\u00E9\" \\"),
                        {prog(QStringLiteral("other id"), 1, 2, tricky, tricky)});
    return map;
}

} // namespace

TEST(EpgCache, WritesCompactJsonInMapAndMemberOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    GuideMap map;
    map.insertOrReplace(QStringLiteral("b"), {prog(QStringLiteral("b"), 1, 2, QStringLiteral("x"))});
    map.insertOrReplace(QStringLiteral("a"), {prog(QStringLiteral("a"), 3, 4, QStringLiteral("y"), QStringLiteral("d"))});
    ASSERT_TRUE(writeEpgCacheFile(path, map));
    EXPECT_EQ(readFile(path), QByteArray(R"({"b":[{"c":"b","s":1,"e":2,"t":"x","d":null}],)"
                                         R"("a":[{"c":"a","s":3,"e":4,"t":"y","d":"d"}]})"));

    // The fast writer and the generic JSON form agree byte for byte, escapes included.
    const EpgProgramme p = sampleGuide().at(1).programmes.front();
    GuideMap one;
    one.insertOrReplace(QStringLiteral("k"), {p});
    ASSERT_TRUE(writeEpgCacheFile(path, one));
    const std::string generic = "{\"k\":[" + programmeToCacheMap(p).dump() + "]}";
    EXPECT_EQ(readFile(path).toStdString(), generic);

    // Plain runs of every length before and after the special characters.
    for (int k = 0; k <= 17; ++k) {
        EpgProgramme shifted = p;
        shifted.title = QString(k, u'a') + p.title + QString(17 - k, u'z') + QStringLiteral("\u00E9") + QString(k, u'b');
        GuideMap m;
        m.insertOrReplace(QStringLiteral("k"), {shifted});
        ASSERT_TRUE(writeEpgCacheFile(path, m));
        EXPECT_EQ(readFile(path).toStdString(), "{\"k\":[" + programmeToCacheMap(shifted).dump() + "]}") << k;
    }
}

TEST(EpgCache, RoundTripKeepsEverything)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    const GuideMap map = sampleGuide();
    ASSERT_TRUE(writeEpgCacheFile(path, map));
    Result<GuideMap> back = readEpgCacheFile(path);
    ASSERT_TRUE(back) << back.errorMessage().toStdString();
    EXPECT_EQ(*back, map);
    // Programmes whose c equals their key share the key's string.
    EXPECT_EQ(back->at(0).programmes.at(1).channelId.constData(), back->at(0).channelId.constData());

    // An empty guide is an empty object and reads back empty.
    ASSERT_TRUE(writeEpgCacheFile(path, GuideMap()));
    EXPECT_EQ(readFile(path), QByteArray("{}"));
    Result<GuideMap> empty = readEpgCacheFile(path);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(EpgCache, ReadingAcceptsWhatTheFormatAllows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    // Non-array members are skipped, member order inside a programme is free, extra members
    // are ignored, d may be absent, a repeated channel keeps its first place with the later list.
    writeFile(path, R"({"n":5,"a":[{"t":"T","e":2,"s":1,"c":"a","x":true}],"s":"text",)"
                    R"("b":[],"a":[{"c":"a","s":7,"e":8,"t":"later","d":"D"}]})");
    Result<GuideMap> r = readEpgCacheFile(path);
    ASSERT_TRUE(r) << r.errorMessage().toStdString();
    ASSERT_EQ(r->size(), 2);
    EXPECT_EQ(r->at(0).channelId, QStringLiteral("a"));
    EXPECT_EQ(r->at(0).programmes, ProgrammeList({prog(QStringLiteral("a"), 7, 8, QStringLiteral("later"), QStringLiteral("D"))}));
    EXPECT_EQ(r->at(1).channelId, QStringLiteral("b"));
    EXPECT_TRUE(r->at(1).programmes.isEmpty());

    // Another writer's layout: indented, spaces around every token.
    ASSERT_TRUE(writeEpgCacheFile(path, sampleGuide()));
    const std::string pretty = nlohmann::ordered_json::parse(readFile(path).toStdString()).dump(2);
    writeFile(path, QByteArray::fromStdString("\n " + pretty + " \n"));
    Result<GuideMap> fromPretty = readEpgCacheFile(path);
    ASSERT_TRUE(fromPretty) << fromPretty.errorMessage().toStdString();
    EXPECT_EQ(*fromPretty, sampleGuide());
}

TEST(EpgCache, MalformedCacheFailsWhole)
{
    const char *const cases[] = {
        "",
        "{",
        "[]",
        "null",
        R"({"a":[5]})",
        R"({"a":[{"c":"a","s":1.5,"e":2,"t":"x"}]})",
        R"({"a":[{"c":"a","s":"1","e":2,"t":"x"}]})",
        R"({"a":[{"c":1,"s":1,"e":2,"t":"x"}]})",
        R"({"a":[{"c":"a","s":1,"e":2,"t":null}]})",
        R"({"a":[{"c":"a","s":1,"e":2}]})",
        R"({"a":[{"c":"a","s":1,"e":2,"t":"x","d":3}]})",
        R"({"a":[{"c":"a","s":8640000000000001,"e":2,"t":"x"}]})",
        R"({"a":[{"c":"a","s":1,"e":-8640000000000001,"t":"x"}]})",
        R"({"ok":[{"c":"a","s":1,"e":2,"t":"x"}],"bad":[{"c":"a"}]})",
        R"({"a":[]} x)",
        R"({"a":[]}{})",
        R"({"a" []})",
        R"({"a":[],})",
        R"({"a":[] "b":[]})",
        R"({"a":tru})",
        R"({"a":[{"c":"a","s":1,"e":2,"t":"x"})",
        R"({"a\":[]})",
        R"({a:[]})",
        "{\"\xff\":[]}",
        "{\"a\":[{\"c\":\"a\",\"s\":1,\"e\":2,\"t\":\"caf\xc3\"}]}",
        "{\"a\":[{\"c\":\"a\",\"s\":1,\"e\":2,\"t\":\"tab\there\"}]}",
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    // Each case also comes after a first member that fills the first pieces of a small read,
    // so that the fault lies across or beyond a piece boundary.
    const QByteArray padding = "{\"pad\":[{\"c\":\"pad\",\"s\":1,\"e\":2,\"t\":\"" + QByteArray(150, 'x') + "\"}],";
    for (const char *text : cases) {
        writeFile(path, text);
        EXPECT_FALSE(readEpgCacheFile(path)) << text;
        if (text[0] != '{')
            continue;
        writeFile(path, padding + QByteArray(text + 1));
        for (const qsizetype piece : {64, 100, 200}) {
            EXPECT_FALSE(readEpgCacheFile(path, {}, piece)) << piece << " " << text;
        }
    }
    // The bounds themselves are dates.
    writeFile(path, R"({"a":[{"c":"a","s":-8640000000000000,"e":8640000000000000,"t":"x"}]})");
    EXPECT_TRUE(readEpgCacheFile(path));

    EXPECT_FALSE(readEpgCacheFile(dir.filePath(QStringLiteral("missing.json"))));
}

// The file is read a piece at a time: whatever falls on a piece boundary (a key, a string and
// its escapes, a number, white space, a channel larger than a piece) reads as when whole.
TEST(EpgCache, ReadingInPiecesGivesTheSameGuide)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    GuideMap guide = sampleGuide();
    ProgrammeList big;
    for (int i = 0; i < 40; ++i)
        big.append(prog(QStringLiteral("big"), 1'000'000'000'000LL + i, 1'000'000'000'001LL + i,
                        QStringLiteral("Titre \u00E9 %1 \"\\").arg(i), i % 3 ? std::optional<QString>() : QStringLiteral("d")));
    guide.insertOrReplace(QStringLiteral("big"), big);
    ASSERT_TRUE(writeEpgCacheFile(path, guide));
    const QByteArray compact = readFile(path);
    const std::string pretty = nlohmann::ordered_json::parse(compact.toStdString()).dump(3);
    // Skipped members of every kind between the channels.
    const QByteArray withSkipped = "{\"n\" : -12.5e3 ,\"o\":{\"x\":[1,{\"y\":\"}]\"}]}," + compact.mid(1, compact.size() - 2)
        + ",\"z\":  true  }   ";

    for (const QByteArray &text : {compact, QByteArray::fromStdString(pretty), withSkipped}) {
        writeFile(path, text);
        for (const qsizetype piece : {64, 65, 97, 128, 1000, 4096}) {
            Result<GuideMap> read = readEpgCacheFile(path, {}, piece);
            ASSERT_TRUE(read) << piece << ": " << read.errorMessage().toStdString();
            EXPECT_EQ(*read, guide) << piece;
        }
    }
}

TEST(EpgCache, AStopRequestEndsTheReadWithoutAGuide)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    ASSERT_TRUE(writeEpgCacheFile(path, sampleGuide()));
    std::stop_source stop;
    stop.request_stop();
    const Result<GuideMap> read = readEpgCacheFile(path, stop.get_token());
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.errorMessage().contains(QStringLiteral("annulée"))) << read.errorMessage().toStdString();

    // A stopped write leaves the cache that was there, and no temporary file.
    EXPECT_FALSE(writeEpgCacheFile(path, GuideMap(), stop.get_token()));
    EXPECT_EQ(readEpgCacheFile(path).value(), sampleGuide());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("epg_cache.json")}));
}

TEST(EpgCache, FailedWriteIsAnErrorAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    EXPECT_FALSE(writeEpgCacheFile(dir.filePath(QStringLiteral("no/such/folder/epg_cache.json")), sampleGuide()));

    // The file is replaced only once the new content is complete: a reader never sees a
    // half-written cache, and the temporary file does not stay behind.
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    ASSERT_TRUE(writeEpgCacheFile(path, sampleGuide()));
    ASSERT_TRUE(writeEpgCacheFile(path, GuideMap()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("epg_cache.json")}));
}

TEST(EpgCache, CompactFormConversions)
{
    const EpgProgramme p = prog(QStringLiteral("c"), 1, 2, QStringLiteral("t"));
    const nlohmann::ordered_json j = programmeToCacheMap(p);
    EXPECT_EQ(j.dump(), R"({"c":"c","s":1,"e":2,"t":"t","d":null})");
    Result<EpgProgramme> back = programmeFromCacheMap(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);

    const char *const bad[] = {
        R"({"c":"c","s":1,"e":2})",
        R"({"c":"c","s":1.0,"e":2,"t":"t"})",
        R"({"c":"c","s":1,"e":2,"t":"t","d":false})",
        R"({"c":"c","s":9000000000000000,"e":2,"t":"t"})",
        R"([1])",
    };
    for (const char *text : bad)
        EXPECT_FALSE(programmeFromCacheMap(nlohmann::ordered_json::parse(text))) << text;
}
