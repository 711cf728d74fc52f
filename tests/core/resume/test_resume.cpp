/*
 * Checks how playback positions are kept: the conversion between a stored box value and a
 * ResumeEntry, the progress fraction, and the ResumeNotifier that holds the positions in memory
 * and writes them to the resume box. The conversion and progress tests run tables of cases through
 * free functions, while most notifier tests share a fixture with a real BoxStore in a temporary
 * folder. A save changes the map in memory at once but reaches the box later, so the tests reopen
 * the store, wait for a key or let time pass before they judge what is stored.
 */
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/resume/resumenotifier.h"

#include "support/tempdatafolder.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelm;
using namespace kelm::test;
using namespace Qt::StringLiterals;

namespace kelm {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResumeEntry. A failed comparison then prints the fields instead of raw bytes.
inline void PrintTo(const ResumeEntry &e, std::ostream *os)
{
    *os << "{seconds " << e.seconds << ", total " << e.total << ", ts " << e.ts << "}";
}
} // namespace kelm

namespace {

// Passed in as the time of loading, so entries stored without a ts have an exact expected value
// and no case depends on the clock.
constexpr qint64 kNow = 1'768'478'400'000;

BoxValue storedMap(std::initializer_list<std::pair<const char *, BoxValue>> entries)
{
    BoxValue::Map map;
    // Pairs are appended as given: the order of the list is kept and a repeated key would not be
    // merged.
    for (const auto &[key, value] : entries)
        map.emplace_back(BoxValue(key), value);
    return BoxValue(std::move(map));
}

} // namespace

TEST(ResumeEntry, ReadsEveryStoredForm)
{
    struct Case {
        const char *name;
        BoxValue stored;
        std::optional<ResumeEntry> expected;
    };
    // Absence and a wrong kind are treated differently. Missing or null seconds and total count as
    // 0, but text seconds or a ts of 3.5 reject the whole entry with nullopt.
    const Case cases[] = {
        {"the map the player writes",
         storedMap({{"seconds", 125.0}, {"total", 3000.0}, {"ts", qint64(1'700'000'000'123)}}),
         ResumeEntry{125, 3000, 1'700'000'000'123}},
        {"integer seconds and total", storedMap({{"seconds", 60}, {"total", 120}, {"ts", qint64(5)}}),
         ResumeEntry{60, 120, 5}},
        {"no ts: the time of loading", storedMap({{"seconds", 10.0}, {"total", 20.0}}), ResumeEntry{10, 20, kNow}},
        {"missing or null numbers read as 0", storedMap({{"total", BoxValue()}}), ResumeEntry{0, 0, kNow}},
        {"a plain number from older versions", BoxValue(42), ResumeEntry{42, 0, kNow}},
        {"the end-of-item mark", BoxValue(-1.0), ResumeEntry{-1, 0, kNow}},
        {"a ts that is no integer", storedMap({{"seconds", 1.0}, {"total", 2.0}, {"ts", 3.5}}), std::nullopt},
        {"seconds that are text", storedMap({{"seconds", "12"}, {"total", 2.0}}), std::nullopt},
        {"a text", BoxValue("125"), std::nullopt},
        {"a list", BoxValue(QStringList{u"125"_s}), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resumeEntryFromValue(c.stored, kNow), c.expected) << c.name;
}

TEST(ResumeEntry, WritesTheMapInItsKeyOrderAndReadsItBack)
{
    const ResumeEntry entry{2850.5, 3000, 1'700'000'000'999};
    const BoxValue stored = resumeEntryToMap(entry);
    const BoxValue::Map *map = stored.as<BoxValue::Map>();
    // The asserts stop the test before the indexing below, which needs a map of three pairs.
    ASSERT_TRUE(map);
    ASSERT_EQ(map->size(), 3u);
    EXPECT_EQ((*map)[0].first, BoxValue("seconds"));
    EXPECT_EQ((*map)[1].first, BoxValue("total"));
    EXPECT_EQ((*map)[2].first, BoxValue("ts"));
    EXPECT_TRUE((*map)[1].second.isDouble()) << "a whole total stays a double";
    EXPECT_TRUE((*map)[2].second.isInt());
    // The stored ts must win over kNow for this equality to hold.
    EXPECT_EQ(resumeEntryFromValue(stored, kNow), entry);
}

TEST(ResumeEntry, ProgressIsClampedAndZeroWithoutADuration)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double seconds, total, progress;
    };
    // 9000 / 3000 gives 3 and is cut to 1, and -1 / 3000 is raised to 0. NaN fails every ordered
    // comparison, so its two rows make sure it does not slip through as the result.
    const Case cases[] = {
        {600, 8100, 600.0 / 8100}, {9000, 3000, 1}, {-1, 3000, 0}, {10, 0, 0}, {10, -5, 0}, {nan, 100, 0}, {5, nan, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(resumeProgress({c.seconds, c.total, 0}), c.progress) << c.seconds << " / " << c.total;
}

struct ResumeStoreTest : ::testing::Test {
    // Members are destroyed in reverse order, so the container goes before the store it points to,
    // and the folder goes last.
    TempDataFolder data;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;

    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        open();
    }
    void open()
    {
        store = std::make_unique<BoxStore>();
        store->initialise(data.dataFolder());
        ASSERT_TRUE(registerRecordAdapters(*store).ok());
        ASSERT_TRUE(store->open(BoxNames::resume).ok());
        container = std::make_unique<StateContainer>();
        container->setBoxStore(store.get());
    }
    // Stands for a restart over the same folder. The container is dropped before its store, and a
    // notifier or map reference taken earlier dangles afterwards, so tests must fetch them again.
    void reopen()
    {
        resumeBox().waitForWrites();
        container.reset();
        store.reset();
        open();
    }
    // Looked up on each call because reopen() replaces the store, and a kept reference would
    // belong to the old one.
    Box &resumeBox() { return *store->box(BoxNames::resume).value(); }
};

TEST_F(ResumeStoreTest, LoadsReadableEntriesAndRemovalSurvivesARestart)
{
    (void)resumeBox().put(u"film"_s, resumeEntryToMap({125, 3000, 1'700'000'000'000}));
    (void)resumeBox().put(u"old"_s, BoxValue(42));
    (void)resumeBox().put(u"done"_s, BoxValue(-1.0));
    (void)resumeBox().put(u"broken"_s, BoxValue("not a position"));
    reopen();

    ResumeNotifier &resume = container->get(resumeProvider);
    const ResumeMap &loaded = resume.value();
    // Four values were put; the text is skipped without failing the other three.
    EXPECT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded.value(u"film"_s), (ResumeEntry{125, 3000, 1'700'000'000'000}));
    EXPECT_EQ(loaded.value(u"old"_s).seconds, 42);
    EXPECT_EQ(loaded.value(u"done"_s).seconds, -1);
    EXPECT_FALSE(loaded.contains(u"broken"_s));
    EXPECT_EQ(resume.savedSeconds(u"film"_s), 125);
    EXPECT_EQ(resume.savedSeconds(u"unknown"_s), 0);

    // The snapshot keeps the earlier map alive, so it can still be examined after the removal
    // publishes another one.
    const auto before = resume.snapshot();
    container->get(resumeServiceProvider).remove(u"film"_s);
    EXPECT_FALSE(resume.value().contains(u"film"_s));
    EXPECT_TRUE(before->contains(u"film"_s)) << "the old map is never changed in place";
    EXPECT_FALSE(resumeBox().containsKey(u"film"_s).value());

    resume.removeResumeEntry(u"never saved"_s);
    EXPECT_EQ(resume.value().size(), 2);

    reopen();
    const ResumeMap &again = container->get(resumeProvider).value();
    EXPECT_FALSE(again.contains(u"film"_s));
    EXPECT_TRUE(again.contains(u"old"_s));
    EXPECT_FALSE(again.contains(u"broken"_s)) << "still unreadable, still stored";
}

TEST_F(ResumeStoreTest, TheServiceReachesARefreshedHolder)
{
    (void)resumeBox().put(u"a"_s, resumeEntryToMap({10, 100, 1}));
    // Fetched before the refresh and used after it. A service that held on to the first notifier
    // would leave the entry in the new one's map.
    ResumeService &service = container->get(resumeServiceProvider);
    EXPECT_TRUE(container->get(resumeProvider).value().contains(u"a"_s));
    container->refresh(resumeProvider);
    service.remove(u"a"_s);
    EXPECT_FALSE(container->get(resumeProvider).value().contains(u"a"_s));
    EXPECT_FALSE(resumeBox().containsKey(u"a"_s).value());
}

TEST(ResumeNotifier, WithoutABoxStoreTheMapStaysEmpty)
{
    StateContainer container;
    ResumeNotifier &resume = container.get(resumeProvider);
    EXPECT_TRUE(resume.value().isEmpty());
    resume.removeResumeEntry(u"x"_s);
    EXPECT_TRUE(resume.value().isEmpty());
}

TEST_F(ResumeStoreTest, SavesFinishNearTheEndAndNeedAPositionOrADuration)
{
    ResumeNotifier &resume = container->get(resumeProvider);
    struct Case {
        const char *id;
        double seconds, total;
        std::optional<double> stored;
    };
    // 2900 / 3000 is about 96.7 % and becomes the mark -1, while 2850 / 3000 only reaches the
    // limit and stays a position. With a total of 0 there is no share to judge, so 42 is kept as
    // it is.
    const Case cases[] = {
        {"near the end", 2900, 3000, -1.0},
        {"exactly 95 %", 2850, 3000, 2850.0},
        {"nothing known", 0, 0, std::nullopt},
        {"the start of a known film", 0, 3000, 0.0},
        {"no duration", 42, 0, 42.0},
    };
    for (const Case &c : cases)
        resume.saveResumePosition(QString::fromLatin1(c.id), c.seconds, c.total);
    for (const Case &c : cases) {
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(resume.value().contains(id), c.stored.has_value()) << c.id;
        if (c.stored)
            EXPECT_EQ(resume.value().value(id).seconds, *c.stored) << c.id;
    }
    EXPECT_FALSE(resumeBox().containsKey(u"near the end"_s).value()) << "written 500 ms later";
    // The saves are still pending here, so their presence after the restart shows that closing
    // writes them instead of dropping them.
    reopen();
    const ResumeMap &loaded = container->get(resumeProvider).value();
    EXPECT_EQ(loaded.value(u"near the end"_s).seconds, -1);
    EXPECT_EQ(loaded.value(u"exactly 95 %"_s).seconds, 2850);
    EXPECT_FALSE(loaded.contains(u"nothing known"_s));
}

TEST_F(ResumeStoreTest, EachItemKeepsItsOwnPendingWrite)
{
    ResumeNotifier &resume = container->get(resumeProvider);
    // The saves of two items are interleaved with no wait between them, so one pending slot shared
    // by all items would lose a write.
    resume.saveResumePosition(u"film"_s, 30, 3000);
    resume.saveResumePosition(u"episode"_s, 60, 1200);
    resume.saveResumePosition(u"film"_s, 60, 3000);
    ASSERT_TRUE(waitFor([&] { return resumeBox().containsKey(u"film"_s).value() && resumeBox().containsKey(u"episode"_s).value(); },
                        std::chrono::seconds(3)))
        << "saving the film did not drop the episode's write";
    EXPECT_EQ(resumeEntryFromValue(resumeBox().get(u"film"_s).value(), 0)->seconds, 60) << "the latest save of an item wins";

    // A finished mark is not overwritten by a save still pending for the same item.
    resume.saveResumePosition(u"episode"_s, 90, 1200);
    resume.markItemFinished(u"episode"_s);
    EXPECT_EQ(resumeBox().get(u"episode"_s).value(), BoxValue(-1.0));
    // 800 ms outlasts the 500 ms write delay, so a pending save of 90 that survived the mark would
    // have replaced -1 by now.
    spinFor(std::chrono::milliseconds(800));
    EXPECT_EQ(resumeBox().get(u"episode"_s).value(), BoxValue(-1.0));
    EXPECT_EQ(resume.value().value(u"episode"_s).seconds, -1);

    // Nor does a removed entry come back.
    resume.saveResumePosition(u"film"_s, 90, 3000);
    resume.removeResumeEntry(u"film"_s);
    spinFor(std::chrono::milliseconds(800));
    EXPECT_FALSE(resumeBox().containsKey(u"film"_s).value());
}
