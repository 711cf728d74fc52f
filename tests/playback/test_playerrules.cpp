// The player's rules that need no screen: the URL an item plays under, the kind of item, and
// the channel names that count as the same channel.

#include "playertestsupport.h"

#include "playback/player/playerrules.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

// A fixed moment instead of the clock keeps the expected addresses constant; its digits appear
// unchanged in them, as reload=1768478400123.
constexpr qint64 Now = 1'768'478'400'123;

} // namespace

// The parameter is joined with "?" or, when the address already has a query, with "&", and goes
// before a "|" header suffix. Films and episodes stay unchanged at opening, but the episode gets
// it at a switch. The file address and the local item stay unchanged even then.
TEST(PlayerRules, TheCacheBustingParameterFollowsTheMomentAndTheKindOfItem)
{
    struct Case {
        const char *what;
        ContentItemPtr item;
        // The same episode is listed with both moments, which shows that its type alone does not
        // decide.
        PlayUrlMoment moment;
        QString expected;
    };
    const QString reload = QStringLiteral("reload=") + QString::number(Now);
    const Case cases[] = {
        {"live without a query", playerItem("1", "A", "http://h/live/u/p/1.ts", {{"type", "live"}}), PlayUrlMoment::Opening,
         "http://h/live/u/p/1.ts?" + reload},
        {"live with a query", playerItem("1", "A", "http://h/play?id=1", {}), PlayUrlMoment::Opening,
         "http://h/play?id=1&" + reload},
        {"header suffix stays last", playerItem("1", "A", "http://h/1.ts|User-Agent=VLC&Referer=http://r/", {}),
         PlayUrlMoment::Opening, "http://h/1.ts?" + reload + "|User-Agent=VLC&Referer=http://r/"},
        {"film at opening", playerItem("2", "F", "http://h/movie/u/p/2.mp4", {{"type", "movie"}}), PlayUrlMoment::Opening,
         "http://h/movie/u/p/2.mp4"},
        {"episode at opening", playerItem("3", "E", "http://h/series/u/p/3.mkv", {{"type", "series_episode"}}),
         PlayUrlMoment::Opening, "http://h/series/u/p/3.mkv"},
        {"episode at a switch", playerItem("3", "E", "http://h/series/u/p/3.mkv", {{"type", "series_episode"}}),
         PlayUrlMoment::Switch, "http://h/series/u/p/3.mkv?" + reload},
        {"a vod item at opening", playerItem("4", "V", "http://h/x.mp4", {{"type", "vod"}}), PlayUrlMoment::Opening,
         "http://h/x.mp4?" + reload},
        {"file url", playerItem("5", "L", "file:///films/a%20b.mkv", {{"type", "movie"}}), PlayUrlMoment::Switch,
         "file:///films/a%20b.mkv"},
        {"local item", playerItem("6", "L", "/films/a.mkv", {{"is_local", true}}), PlayUrlMoment::Switch, "/films/a.mkv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(playUrlFor(*c.item, c.moment, Now), c.expected) << c.what;
}

// The two answers are not opposites: an untyped item in a list of 2 is both live and in the film
// layout, while a lone "vod" item is neither. The replay flag outweighs the type "live".
TEST(PlayerRules, LiveItemsAndTheFilmLayout)
{
    struct Case {
        const char *what;
        ContentItemPtr item;
        // The count goes to isVodLayout alone. It decides for the untyped item: 1 gives no film
        // layout, 2 gives it.
        int count;
        bool live;
        bool vod;
    };
    const Case cases[] = {
        {"typed live", playerItem("1", "A", "u", {{"type", "live"}}), 5, true, false},
        {"no type, alone", playerItem("1", "A", "u", {}), 1, true, false},
        {"no type, in a list", playerItem("1", "A", "u", {}), 2, true, true},
        {"replay", playerItem("1", "A", "u", {{"type", "live"}, {"is_replay", true}}), 1, false, true},
        {"film", playerItem("1", "A", "u", {{"type", "movie"}}), 1, false, true},
        {"episode", playerItem("1", "A", "u", {{"type", "series_episode"}}), 1, false, true},
        {"vod alone", playerItem("1", "A", "u", {{"type", "vod"}}), 1, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isLivePlayerItem(*c.item), c.live) << c.what;
        EXPECT_EQ(isVodLayout(*c.item, c.count), c.vod) << c.what;
    }
}

// A country prefix up to ":" or "|", bracketed parts and quality marks are dropped, and the rest
// is upper-cased with single spaces. Marks are also removed inside words: "UHD" loses "HD" and
// leaves "U", and "Flower Plus" loses "LOW" and "PLUS" and becomes "FER". Names that give the same
// result count as one channel, such as "FR: News 24 FHD" and "News 24 HD (backup)".
TEST(PlayerRules, CleanedNamesKeepOnlyWhatNamesTheChannel)
{
    const std::pair<const char *, const char *> cases[] = {
        {"FR: News 24 FHD", "NEWS 24"},
        {"News 24 HD (backup)", "NEWS 24"},
        {"News 24 UHD", "NEWS 24 U"},
        {"Sport+ 4K", "SPORT"},
        {"FR | Cinema_Club HEVC", "CINEMA CLUB"},
        {"Kids [FR] 720p", "KIDS"},
        {"Flower Plus", "FER"},
        {"  news   24 ", "NEWS 24"},
        {"FRANCE : Info [SD] (2)", "INFO"},
    };
    for (const auto &[name, cleaned] : cases)
        EXPECT_EQ(cleanStreamName(QString::fromUtf8(name)), QString::fromUtf8(cleaned)) << name;
}
