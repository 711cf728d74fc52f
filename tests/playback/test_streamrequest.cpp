// What the engine is asked to open for a catalogue URL: the "|" header suffix, local file
// URLs in both their forms, what log lines may show, the cache-busting parameter; and the
// time texts and seek targets of the player.

#include "core/records/contentitem.h"
#include "playback/engine/audiodevices.h"
#include "playback/engine/streamrequest.h"
#include "playback/surface/mediatime.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelm;

// Each row feeds prepareStreamRequest a catalogue URL plus the headers of its playlist entry and
// checks the parts that come back. In the third row the entry says "VLC/3.0", but the suffix value
// "Mozilla%2F5.0%20(X11)" wins and arrives percent-decoded as "Mozilla/5.0 (X11)". With neither
// source naming an agent, the default one is expected, while a missing referrer stays empty.
TEST(StreamRequest, TheUrlSuffixCarriesHeadersThatWinOverThePlaylistEntry)
{
    struct Case {
        const char *url;
        StreamHeaders item;
        const char *target;
        const char *userAgent;
        const char *referrer;
        // Compared as an ordered list, so headers must come out in the order the suffix gives
        // them. In the token=a row the URL is cut at the first "|", which leaves
        // "b|user-agent=Box" as the first pair: its name is no header name, so the pair is dropped
        // and the default agent stays. "Cookie=k=v" splits at its first "=", giving the value
        // "k=v".
        QList<QPair<QString, QString>> extra;
    } cases[] = {
        {"http://h/live/u/p/1.ts", {}, "http://h/live/u/p/1.ts", "ZUZI Dederari Doz", "", {}},
        {"http://h/live/u/p/1.ts", {"VLC/3.0", "http://ref/"}, "http://h/live/u/p/1.ts", "VLC/3.0", "http://ref/", {}},
        {"http://h/x.ts|User-Agent=Mozilla%2F5.0%20(X11)&Referer=https%3A%2F%2Fsite%2F", {"VLC/3.0", "http://ref/"},
         "http://h/x.ts", "Mozilla/5.0 (X11)", "https://site/", {}},
        // Only what the suffix names is replaced.
        {"http://h/x.ts|Referer=http://r/", {"VLC/3.0", {}}, "http://h/x.ts", "VLC/3.0", "http://r/", {}},
        // Other headers pass on; what is no header is dropped, and so is a value that would
        // start a header line of its own.
        {"http://h/x.m3u8?token=a|b|user-agent=Box&Origin=http://o&Cookie=k=v", {}, "http://h/x.m3u8?token=a", "ZUZI Dederari Doz",
         "", {{"Origin", "http://o"}, {"Cookie", "k=v"}}},
        {"http://h/x.ts|User-Agent=A%0D%0AX-Evil:%201&Bad Name=1", {}, "http://h/x.ts", "ZUZI Dederari Doz", "", {}},
        {"http://h/x.ts|", {}, "http://h/x.ts", "ZUZI Dederari Doz", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const StreamRequest r = prepareStreamRequest(c.url, c.item);
        EXPECT_EQ(r.target, c.target);
        EXPECT_FALSE(r.local);
        EXPECT_EQ(r.userAgent, c.userAgent);
        EXPECT_EQ(r.referrer, c.referrer);
        EXPECT_EQ(r.extraHeaders, c.extra);
        // The suffix may carry private header values, so the text meant for display has to lose it
        // whole, even when it is a bare "|".
        EXPECT_FALSE(r.shownUrl.contains(u'|'));
    }
}

// The two keys are the contract with whatever fills the item's extra map. An absent key gives an
// empty string, which prepareStreamRequest then replaces by the default agent.
TEST(StreamRequest, PlaylistEntryHeadersComeFromTheItemsExtra)
{
    ExtraMap extra;
    extra.insert(QStringLiteral("http_user_agent"), QStringLiteral("VLC/3.0.18"));
    extra.insert(QStringLiteral("http_referrer"), QStringLiteral("http://portal/"));
    const StreamHeaders headers = streamHeadersOf(extra);
    EXPECT_EQ(headers.userAgent, "VLC/3.0.18");
    EXPECT_EQ(headers.referrer, "http://portal/");
    EXPECT_TRUE(streamHeadersOf(ExtraMap{}).userAgent.isEmpty());
}

TEST(StreamRequest, LocalFileUrlsBecomePathsWhetherEncodedOrNot)
{
    // Chosen to trip a URL parser: "% P" is no valid escape, "#" would start a fragment, and there
    // are spaces and accents besides.
    const QString onDisk = QStringLiteral("/media/films/100% Pur #2 été.mkv");
    const QString literalEscape = QStringLiteral("/media/films/Top%20Gun.mkv"); // a name that holds "%20" itself
    // Stands in for the disk, so the choice between the literal and the decoded name is tested
    // without files. "Top%20Gun.mkv" exists as written and stays undecoded; "Autre%20film.mkv"
    // exists in neither form and comes out decoded.
    auto exists = [&](const QString &p) { return p == onDisk || p == literalEscape; };
    struct Case {
        QString url;
        // The expected path also shows what becomes of the host: "localhost" disappears, another
        // host turns into a "//server/share" path, and the slash before a drive letter is removed.
        QString path;
    } cases[] = {
        {QStringLiteral("file:///media/films/100% Pur #2 été.mkv"), onDisk},
        {QStringLiteral("file:///media/films/100%25%20Pur%20%232%20%C3%A9t%C3%A9.mkv"), onDisk},
        {QStringLiteral("file://localhost/media/films/100%25%20Pur%20%232%20%C3%A9t%C3%A9.mkv"), onDisk},
        {QStringLiteral("file:///media/films/Top%20Gun.mkv"), literalEscape},
        {QStringLiteral("file:///media/films/Autre%20film.mkv"), QStringLiteral("/media/films/Autre film.mkv")},
        {QStringLiteral("file:///C:/Films/Le%20film.mkv"), QStringLiteral("C:/Films/Le film.mkv")},
        {QStringLiteral("file://server/share/a.mkv"), QStringLiteral("//server/share/a.mkv")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const StreamRequest r = prepareStreamRequest(c.url, {}, false, exists);
        EXPECT_TRUE(r.local);
        EXPECT_EQ(r.target, c.path);
    }
    // Paths and local items are local as they are; a "|" in a file name is not a header suffix.
    EXPECT_TRUE(prepareStreamRequest(QStringLiteral("/media/a|b.mkv"), {}).local);
    EXPECT_EQ(prepareStreamRequest(QStringLiteral("/media/a|b.mkv"), {}).target, "/media/a|b.mkv");
    EXPECT_TRUE(prepareStreamRequest(QStringLiteral("C:\\Films\\a.mkv"), {}).local);
    // A relative path has neither scheme nor root to tell it by, so the caller's third argument
    // has to mark it as local.
    EXPECT_TRUE(prepareStreamRequest(QStringLiteral("relative/a.mkv"), {}, true).local);
    EXPECT_FALSE(prepareStreamRequest(QStringLiteral("https://h/a.mkv"), {}).local);
}

TEST(StreamRequest, LogLinesShowNoSecrets)
{
    // Both path segments after live, movie or timeshift are masked, and what follows them stays
    // readable: in the last row "60", the start time and "3.ts" survive. In a query the password
    // is masked but the username is kept.
    struct Case {
        const char *url;
        const char *shown;
    } cases[] = {
        {"http://h:8080/live/john/s3cret/12.ts", "http://h:8080/live/***/***/12.ts"},
        {"http://h/movie/john/s3cret/7.mkv|User-Agent=Secret%20Box&Referer=http://private/",
         "http://h/movie/***/***/7.mkv"},
        {"http://h/get.php?username=john&password=s3cret&type=ts", "http://h/get.php?username=john&password=***&type=ts"},
        {"http://john:s3cret@h/stream.ts", "http://john:***@h/stream.ts"},
        {"http://h/timeshift/john/s3cret/60/2024-01-01:10-00/3.ts", "http://h/timeshift/***/***/60/2024-01-01:10-00/3.ts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(streamUrlForLog(c.url), c.shown);
        // The prepared request must show the same text as the direct call, or the two ways into
        // the log could drift apart.
        EXPECT_EQ(prepareStreamRequest(c.url, {}).shownUrl, c.shown);
    }
    // Here the URL sits inside a sentence: it is found and masked in place, and the closing full
    // stop is kept.
    EXPECT_EQ(redactEngineText("Failed to open http://john:pw@h/live/john/s3cret/1.ts."),
              "Failed to open http://john:***@h/live/***/***/1.ts.");
    // A URL without user info or path has nothing to mask and must come through unchanged.
    EXPECT_EQ(redactEngineText("tcp: Connection to tcp://127.0.0.1:1 failed"), "tcp: Connection to tcp://127.0.0.1:1 failed");
}

TEST(StreamRequest, TheReloadParameterGoesBeforeTheHeaderSuffix)
{
    // The stamp is in the range of milliseconds since 1970 and does not fit 32 bits, so the
    // parameter must stay a 64-bit integer.
    EXPECT_EQ(withReloadParameter("http://h/live/u/p/1.ts", 1700000000123), "http://h/live/u/p/1.ts?reload=1700000000123");
    EXPECT_EQ(withReloadParameter("http://h/get?id=1", 5), "http://h/get?id=1&reload=5");
    // The "?" in the agent's value must not count as a query: the part before "|" decides, so the
    // parameter starts with "?" and not "&".
    EXPECT_EQ(withReloadParameter("http://h/x.ts|User-Agent=A?b", 5), "http://h/x.ts?reload=5|User-Agent=A?b");
    EXPECT_EQ(withReloadParameter("http://h/x.ts?a=1|Referer=r", 5), "http://h/x.ts?a=1&reload=5|Referer=r");
}

// Fractions are cut, not rounded (75.99 gives "1:15"), and negative times show as zero. Minutes
// are padded to two digits once there is an hour: 3725 = 3600 + 2 * 60 + 5 gives "1:02:05".
TEST(MediaTime, FormatsBelowAndAboveOneHour)
{
    struct Case {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0:00"}, {5, "0:05"}, {75, "1:15"}, {75.99, "1:15"}, {599, "9:59"}, {3599, "59:59"},
        {3600, "1:00:00"}, {3725, "1:02:05"}, {36000 + 59, "10:00:59"}, {-3, "0:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatMediaTime(c.seconds), c.text) << c.seconds;
}

TEST(MediaTime, PlaybackHasStartedPastOneSecond)
{
    EXPECT_FALSE(passesStartMark(0.5));
    EXPECT_FALSE(passesStartMark(1.0));
    EXPECT_FALSE(passesStartMark(1.0004));
    EXPECT_TRUE(passesStartMark(1.001));
    EXPECT_TRUE(passesStartMark(2));
    EXPECT_FALSE(passesStartMark(std::nan("")));
}

// The target is clamped at both ends: 5 - 10 becomes 0 and 590 + 30 becomes 600. A duration of 0
// means unknown, which lifts the upper bound but keeps the lower one.
TEST(MediaTime, RelativeSeeksStayInsideWhatIsKnown)
{
    EXPECT_EQ(relativeSeekTarget(5, -10, 600), 0);
    EXPECT_EQ(relativeSeekTarget(590, 30, 600), 600);
    EXPECT_EQ(relativeSeekTarget(100, 30, 600), 130);
    // Before the duration is known a forward seek still goes forward.
    EXPECT_EQ(relativeSeekTarget(12, 30, 0), 42);
    EXPECT_EQ(relativeSeekTarget(12, -30, 0), 0);
}

// An entry that is no object is skipped, but an object with a bad name stops the reading, so the
// two kinds of damage have different effects.
TEST(AudioDevices, TheEnginesListIsReadAsFarAsItMakesSense)
{
    const QList<AudioDevice> three = parseAudioDeviceList(
        R"([{"name":"auto","description":"Autoselect device"},{"name":"pulse/a"},4,{"name":"alsa/b","description":"Speakers"}])");
    ASSERT_EQ(three.size(), 3) << "the number is skipped";
    EXPECT_EQ(three[0], (AudioDevice{"auto", QStringLiteral("Autoselect device")}));
    // A missing description stays distinct from an empty one, so a caller can tell that the engine
    // gave none.
    EXPECT_EQ(three[1], (AudioDevice{"pulse/a", std::nullopt}));
    EXPECT_EQ(three[2].name, "alsa/b");
    // A device without a readable name ends the reading; what came before stays.
    EXPECT_EQ(parseAudioDeviceList(R"([{"name":"a"},{"name":5},{"name":"c"}])").size(), 1);
    EXPECT_TRUE(parseAudioDeviceList("not json").isEmpty());
    // Valid JSON whose top level is not an array gives an empty list, just as unreadable text
    // does.
    EXPECT_TRUE(parseAudioDeviceList(R"({"name":"a"})").isEmpty());
}
