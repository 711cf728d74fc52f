/*
 * Checks how a catalogue item is matched to a guide channel and which of that channel's programmes
 * counts as current. The tests build small guides, mostly through guideOf(), and query them at a
 * fixed instant, so results do not depend on the machine's clock. Most channel questions go
 * through onAir(), which reduces the answer to a title; guideOf() titles each programme after its
 * channel key, so the title shows which key was matched. Several expectations depend on the order
 * in which keys enter the map, so those lists must not be reordered.
 */
#include "catalogue/guide/guidestate.h"
#include "catalogue/guide/programmelookup.h"
#include "core/clock.h"

#include "guidetestutil.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::guidetest;

namespace {

// Programmes are placed around this instant by small offsets, for example 999'990 to 1'000'010 in
// guideOf().
constexpr qint64 kNow = 1'000'000;

class FixedClock : public Clock {
public:
    qint64 nowMs() const override { return kNow; }
};

// Every channel gets one programme on air now, titled after its key.
Guide guideOf(const QStringList &keys)
{
    // Keys are inserted in the order given, and that becomes the map order that decides ties. Two
    // keys that differ only in case stay separate entries.
    GuideMap map;
    for (const QString &k : keys)
        map.insertOrReplace(k, {prog(k, kNow - 10, kNow + 10, k)});
    return Guide(std::move(map));
}

// Only the name and the epg id vary between cases; the other fields are fixed fillers. Leaving out
// epgId gives std::nullopt, which makes the lookup rely on the name alone.
ContentItem item(const QString &name, std::optional<QString> epgId = std::nullopt)
{
    return ContentItem(QStringLiteral("id"), name, std::nullopt, QStringLiteral("http://x"), std::nullopt, std::move(epgId));
}

// Turns "no programme" into std::nullopt, so a case can compare the outcome with one optional
// title and needs no separate presence check.
std::optional<QString> onAir(const Guide &g, const ContentItem &i)
{
    const auto p = currentProgrammeOf(g, i, kNow);
    return p ? std::optional(p->title) : std::nullopt;
}

} // namespace

TEST(ProgrammesForEpgId, ExactThenCaseInsensitiveInMapOrder)
{
    // The first two keys are equal when case is ignored. "tf1.FR" stands second on purpose: a
    // lookup that took the first case-equal key without trying the exact one would return "TF1.fr"
    // for it.
    const Guide g = guideOf({QStringLiteral("TF1.fr"), QStringLiteral("tf1.FR"), QStringLiteral("m6.fr")});
    struct Case {
        std::optional<QString> epgId;
        QStringList titles;
    };
    const Case cases[] = {
        {std::nullopt, {}},
        {QStringLiteral("tf1.FR"), {QStringLiteral("tf1.FR")}},  // exact beats the earlier case-equal key
        {QStringLiteral("TF1.FR"), {QStringLiteral("TF1.fr")}},  // first case-equal key in map order
        {QStringLiteral("M6.FR"), {QStringLiteral("m6.fr")}},
        {QStringLiteral(" m6.fr"), {}},                          // no trimming here
        {QStringLiteral("france2"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(programmesForEpgId(g, c.epgId)), c.titles) << c.epgId.value_or(QStringLiteral("<none>")).toStdString();

    // The returned list is the guide's own list, shared rather than copied.
    const ProgrammeList list = programmesForEpgId(g, QStringLiteral("m6.fr"));
    // constData() does not detach, so equal pointers prove that both lists use the same buffer.
    // Comparing the contents would also pass for a deep copy.
    EXPECT_EQ(list.constData(), g.map().find(QStringLiteral("m6.fr"))->constData());
}

TEST(CurrentProgrammeOf, ChannelMatching)
{
    // The order is part of the test. "Sport 1" precedes "Sport 12" and "Canal" precedes "Canal+",
    // so taking the first key found inside a name would give the shorter one. "TV5" precedes "RTL"
    // at equal length, which settles the tie between them.
    const Guide g = guideOf({QStringLiteral("Sport 1"), QStringLiteral("Sport 12"), QStringLiteral("News"),
                             QStringLiteral("Canal"), QStringLiteral("Canal+"), QStringLiteral("TV5"),
                             QStringLiteral("RTL"), QStringLiteral("M6")});
    struct Case {
        const char *why;
        ContentItem item;
        std::optional<QString> expected;
    };
    // An epg id must match exactly here, unlike in programmesForEpgId(); otherwise the name
    // decides, ignoring case. A key equal to the name comes first, then the longest key inside it:
    // "FR: Sport 12 HD" contains "Sport 1" (7 characters) and "Sport 12" (8), so the second wins.
    const Case cases[] = {
        {"exact epgId", item(QStringLiteral("whatever"), QStringLiteral("News")), QStringLiteral("News")},
        {"epgId differing in case falls back to the name",
         item(QStringLiteral("nothing"), QStringLiteral("news")), std::nullopt},
        {"case-different epgId, name holds a key", item(QStringLiteral("BBC News HD"), QStringLiteral("news")),
         QStringLiteral("News")},
        {"name equal to a key", item(QStringLiteral("Sport 1")), QStringLiteral("Sport 1")},
        {"key inside a decorated name", item(QStringLiteral("FR: SPORT 1 HD")), QStringLiteral("Sport 1")},
        {"name with spaces around", item(QStringLiteral("  sport 1  ")), QStringLiteral("Sport 1")},
        {"a key equal to the name beats an earlier key inside it", item(QStringLiteral("Sport 12")),
         QStringLiteral("Sport 12")},
        {"the longest key inside the name wins", item(QStringLiteral("FR: Sport 12 HD")), QStringLiteral("Sport 12")},
        {"longest wins over map order", item(QStringLiteral("Canal+ Sport")), QStringLiteral("Canal+")},
        {"equally long keys: the first in map order", item(QStringLiteral("RTL TV5")), QStringLiteral("TV5")},
        {"longer key is not inside a shorter name", item(QStringLiteral("sport")), std::nullopt},
        {"empty name, no epgId", item(QString()), std::nullopt},
        {"blank name", item(QStringLiteral("   ")), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(onAir(g, c.item), c.expected) << c.why;

    // A key "Sport 12" alone does not match the name "Sport 1".
    EXPECT_EQ(onAir(guideOf({QStringLiteral("Sport 12")}), item(QStringLiteral("Sport 1"))), std::nullopt);
}

TEST(CurrentProgrammeOf, BlankKeysNeverMatchByName)
{
    // An empty string is contained in any name, so a blank key accepted by the name search would
    // match "anything". The third value shows that a tab and U+FEFF count as blank too.
    for (const QString &blank : {QString(), QStringLiteral("  "), QStringLiteral("\t\uFEFF ")}) {
        const Guide g = guideOf({blank, QStringLiteral("News")});
        EXPECT_EQ(onAir(g, item(QStringLiteral("News 24"))), QStringLiteral("News"));
        EXPECT_EQ(onAir(g, item(QStringLiteral("anything"))), std::nullopt);
        // Asked for by its exact epg id, a blank key still gives its list.
        EXPECT_EQ(onAir(g, item(QStringLiteral("x"), blank)), blank);
    }
}

TEST(CurrentProgrammeOf, WhichProgrammeIsOnAir)
{
    GuideMap map;
    const QString c = QStringLiteral("zz9");
    // Both limits are exclusive: the programme starting at kNow is passed over although it is
    // first in the list, and so is the one ending at kNow. Of the two that span kNow, the earlier
    // in the list wins, not the one with the later start.
    map.insertOrReplace(c, {prog(c, kNow, kNow + 100, QStringLiteral("starts now")),
                            prog(c, kNow - 100, kNow, QStringLiteral("ends now")),
                            prog(c, kNow - 50, kNow + 50, QStringLiteral("first on air")),
                            prog(c, kNow - 1, kNow + 1, QStringLiteral("second on air"))});
    map.insertOrReplace(QStringLiteral("empty"), {});
    map.insertOrReplace(QStringLiteral("empty channel"), {prog(QStringLiteral("x"), kNow - 1, kNow + 1, QStringLiteral("fallback"))});
    const Guide g(std::move(map));

    EXPECT_EQ(onAir(g, item(QStringLiteral("x"), c)), QStringLiteral("first on air"));
    // An empty list under the exact key does not fall back to the name.
    EXPECT_EQ(onAir(g, item(QStringLiteral("empty channel"), QStringLiteral("empty"))), std::nullopt);
    // By name, the key equal to the name wins over "empty", which only occurs inside it.
    EXPECT_EQ(onAir(g, item(QStringLiteral("empty channel"))), QStringLiteral("fallback"));
    // "empty" is the only key inside this name and its list has no programmes, so the match yields
    // nothing.
    EXPECT_EQ(onAir(g, item(QStringLiteral("my empty"))), std::nullopt);
    // At kNow + 200 the latest end, kNow + 100, has passed.
    EXPECT_EQ(currentProgrammeOf(g, item(QStringLiteral("x"), c), kNow + 200), std::nullopt);
}

TEST(NextProgrammeChange, TheNearestStartOrEndAfterNow)
{
    const QString c = QStringLiteral("c");
    // Unsorted and overlapping, as guides write them.
    const ProgrammeList list{prog(c, 500, 900, QStringLiteral("later")), prog(c, 100, 300, QStringLiteral("on air")),
                             prog(c, 250, 400, QStringLiteral("overlap")), prog(c, 0, 100, QStringLiteral("past"))};
    // The change must lie strictly after now: at 250 the start at 250 no longer counts and the end
    // at 300 is next. At 150 the start at 250 comes before the running programme's end at 300.
    // From 900 on nothing is left.
    const struct {
        qint64 now;
        std::optional<qint64> next;
    } cases[] = {{-5, 0}, {0, 100}, {150, 250}, {250, 300}, {300, 400}, {450, 500}, {500, 900}, {900, std::nullopt}};
    for (const auto &k : cases)
        EXPECT_EQ(nextProgrammeChange(list, k.now), k.next) << k.now;
    EXPECT_EQ(nextProgrammeChange({}, 0), std::nullopt);
}

TEST(CurrentProgrammeFor, NothingUnlessTheGuideIsLoaded)
{
    const FixedClock clock;
    const ContentItem news = item(QStringLiteral("News"), QStringLiteral("News"));
    GuideState state;
    EXPECT_EQ(currentProgrammeFor(state, news, clock), std::nullopt);
    // The guide is set before the kind changes, so the next two checks show that the kind alone
    // holds the programme back, even with a usable guide present.
    state.guide = std::make_shared<const Guide>(guideOf({QStringLiteral("News")}).map());
    EXPECT_EQ(currentProgrammeFor(state, news, clock), std::nullopt); // still loading
    state.kind = GuideState::Kind::Error;
    EXPECT_EQ(currentProgrammeFor(state, news, clock), std::nullopt);
    state.kind = GuideState::Kind::Data;
    // ASSERT stops the test here if there is no programme, because the next line dereferences the
    // result.
    ASSERT_TRUE(currentProgrammeFor(state, news, clock));
    EXPECT_EQ(currentProgrammeFor(state, news, clock)->title, QStringLiteral("News"));
}
