/*
 * Runs XMLTV documents through the parser and checks the resulting guide or the reported error.
 * parseXmltv() takes a whole document, XmltvStreamParser takes plain text in pieces, and
 * XmltvReader also takes gzip; both are used as feed() calls followed by one finish(), which hands
 * over the outcome. Many tests parse a document whole, check that result by hand, and then require
 * the same guide from other splits or from compressed input. Documents come from the small
 * builders below or from sample files in the source tree. A document with an error is expected to
 * give an empty guide, even if complete programmes came before the error.
 */
#include "catalogue/guide/xmltvparser.h"
#include "catalogue/guide/xmltvtime.h"

#include "guidetestutil.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::guidetest;

namespace {

// Builds the expected instant in milliseconds since the epoch. Qt::UTC matters: with local time
// the expectations would shift with the time zone of the machine running the tests.
qint64 utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch();
}

QByteArray readData(const char *name)
{
    QFile f(QStringLiteral(KELM_SOURCE_DIR "/tests/data/xmltv/") + QLatin1String(name));
    // EXPECT is used because ASSERT cannot return from a function with a result. A file that fails
    // to open yields an empty array, which the parser accepts without error, so this line is what
    // points to the real cause.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Gives the parser everything in one call; tests that split their input use this result as the
// reference.
XmltvParseOutcome parseWhole(const QByteArray &doc) { return parseXmltv(doc); }

// The default times span 20:00 to 21:00 UTC on 1 January 2024. Nothing is escaped, so a test can
// place references, raw control bytes or malformed UTF-8 in the text. The arguments are
// NUL-terminated, so a zero byte would cut the text short.
QByteArray programme(const char *channel, const char *inner, const char *start = "20240101200000 +0000",
                     const char *stop = "20240101210000 +0000")
{
    return QByteArray("<programme start=\"") + start + "\" stop=\"" + stop + "\" channel=\"" + channel
        + "\">" + inner + "</programme>";
}

// The declaration without its line end is 21 bytes long. One content case removes it with mid(21)
// to put its own prolog in front, so changing this text means changing that number.
QByteArray tv(const QByteArray &body) { return "<?xml version=\"1.0\"?>\n<tv>" + body + "</tv>\n"; }

} // namespace

TEST(XmltvTime, DigitsAndOffsets)
{
    struct Case {
        const char *text;
        std::optional<qint64> expected;
    };
    // A time has exactly 14 digits, or 12 without seconds. An offset needs hours and minutes, so
    // "+01" is ignored like a zone name. The offset is subtracted: 20:00 at +0530 is 14:30 UTC,
    // and 00:30 at +0100 falls in the previous year. One second before the epoch gives -1000, so a
    // negative value is a valid time and only std::nullopt means unreadable.
    const Case cases[] = {
        {"20240101200000", utc(2024, 1, 1, 20, 0)},
        {"20240101200000 +0000", utc(2024, 1, 1, 20, 0)},
        // The offset says how far local time is ahead of UTC.
        {"20240101200000 +0100", utc(2024, 1, 1, 19, 0)},
        {"20240101200000 -0500", utc(2024, 1, 2, 1, 0)},
        {"20240101200000+0530", utc(2024, 1, 1, 14, 30)},
        {"20240101200000 +01:00", utc(2024, 1, 1, 19, 0)},
        {"20240101003000 +0100", utc(2023, 12, 31, 23, 30)},
        // A named zone is not an offset: the digits stay UTC.
        {"20010829000500 BST", utc(2001, 8, 29, 0, 5)},
        {"20240101200000 +01", utc(2024, 1, 1, 20, 0)},
        {"20240229235959", utc(2024, 2, 29, 23, 59, 59)},
        {"19691231235959", -1000},
        // Without seconds: 0 seconds, with or without an offset.
        {"200204201725", utc(2002, 4, 20, 17, 25)},
        {"200202240000 +0100", utc(2002, 2, 23, 23, 0)},
        {"200202240000+0100", utc(2002, 2, 23, 23, 0)},
        {"200204201725 BST", utc(2002, 4, 20, 17, 25)},
        {"20020420172", std::nullopt},    // 11 digits
        {"2024010120000", std::nullopt},  // 13 digits: neither form
        {"2024010120000 +0100", std::nullopt},
        {"2024010120000x", std::nullopt},
        {"2024-01-01 20:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        // Both overloads, for raw bytes and for QString, must agree on each text.
        EXPECT_EQ(parseXmltvTime(std::string_view(c.text)), c.expected) << c.text;
        EXPECT_EQ(parseXmltvTime(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

// Every month and day, in years around the leap-year rules, agrees with Qt's calendar; days
// past a month's end roll over into the next month.
TEST(XmltvTime, CalendarAgreesWithQt)
{
    // 1900 and 2100 divide by 100 but not by 400 and have no leap day; 1600, 2000 and 2400 have
    // one. 1969 and 1970 lie on either side of the epoch, where the sign of the result changes.
    for (const int year : {1, 4, 100, 1600, 1899, 1900, 1969, 1970, 2000, 2023, 2024, 2100, 2400, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                // The padding keeps the text at 14 digits; year 1 without it would give 11 digits,
                // which is no valid form.
                const QByteArray text = QByteArray::number(year).rightJustified(4, '0')
                    + QByteArray::number(month).rightJustified(2, '0') + QByteArray::number(day).rightJustified(2, '0')
                    + "235959";
                // Counting days from the first of the month gives a valid date for any day number,
                // which QDate(year, month, day) would not. For 31 February 2023 it adds 30 days to
                // 1 February and arrives at 3 March.
                const qint64 expected =
                    QDateTime(QDate(year, month, 1).addDays(day - 1), QTime(23, 59, 59), Qt::UTC).toMSecsSinceEpoch();
                // The view gets an explicit length, so the overload works from the size and not
                // from a terminating zero. ASSERT ends the test at the first difference, which
                // avoids thousands of follow-up failures.
                ASSERT_EQ(parseXmltvTime(std::string_view(text.constData(), size_t(text.size()))), expected) << text.constData();
            }
        }
    }
}

TEST(XmltvTime, SameDigitsWithDifferentOffsetsAreDifferentInstants)
{
    const auto plusOne = parseXmltvTime(std::string_view("20240101200000 +0100"));
    const auto minusFive = parseXmltvTime(std::string_view("20240101200000 -0500"));
    ASSERT_TRUE(plusOne && minusFive);
    // 20:00 at +0100 is 19:00 UTC and 20:00 at -0500 is 01:00 UTC the next day, six hours later.
    EXPECT_EQ(*minusFive - *plusOne, 6 * 3600 * 1000);
}

TEST(XmltvParser, KeepsTheOffsetEachStartWasWrittenIn)
{
    // A panel's wall time, for replays from panels that name no time zone.
    const XmltvParseOutcome out = parseWhole(
        "<tv>"
        "<programme channel=\"c\" start=\"20240101200000 +0100\" stop=\"20240101210000 +0100\"><title>a</title></programme>"
        "<programme channel=\"c\" start=\"20240101210000 -0530\" stop=\"20240101220000 -0530\"><title>b</title></programme>"
        "<programme channel=\"c\" start=\"20240101220000 +0000\" stop=\"20240101230000\"><title>c</title></programme>"
        "<programme channel=\"c\" start=\"20240101230000\" stop=\"20240102000000 +0200\"><title>d</title></programme>"
        "<programme channel=\"c\" start=\"20240102000000 BST\" stop=\"20240102010000\"><title>e</title></programme>"
        "</tv>");
    ASSERT_EQ(out.guide.programmeCount(), 5);
    std::vector<std::optional<qint16>> offsets;
    for (const EpgProgramme &p : out.guide.at(0).programmes)
        offsets.push_back(p.startOffsetMinutes);
    // The sign covers the minutes as well: -0530 is -(5 * 60 + 30) = -330. A written +0000 gives
    // 0, which differs from no offset at all. Programme d has an offset only on its stop and e has
    // a named zone, so both are empty.
    EXPECT_EQ(offsets, (std::vector<std::optional<qint16>>{60, -330, 0, std::nullopt, std::nullopt}));
    // Keeping the offset does not replace the conversion: the start itself is still in UTC, 19:00
    // for 20:00 at +0100.
    EXPECT_EQ(out.guide.at(0).programmes.front().start, utc(2024, 1, 1, 19, 0));
}

TEST(XmltvParser, RealGuideKeepsDocumentOrderAndSkipsIncompleteProgrammes)
{
    const XmltvParseOutcome out = parseWhole(readData("example.xml"));
    ASSERT_FALSE(out.hasError()) << out.error.toStdString();
    ASSERT_EQ(out.guide.size(), 1); // channel_two has no programme
    // find() returns a null pointer for a channel that is not in the guide, so the result is
    // asserted before use.
    const ProgrammeList *list = out.guide.find(QStringLiteral("channel_one"));
    ASSERT_NE(list, nullptr);
    // "Programme Two" has no stop attribute: it ends where the next one starts.
    EXPECT_EQ(titles(*list), QStringList({QStringLiteral("Programme One"), QStringLiteral("Programme Two: The minimum valid programme"),
                                          QStringLiteral("Programme Three: YYYYMMDD"), QStringLiteral("Programme Four: YYYYMM"),
                                          QStringLiteral("Programme Five: YYYY")}));
    EXPECT_EQ(list->at(1).start, utc(2022, 3, 31, 18, 0));
    EXPECT_EQ(list->at(1).end, list->at(2).start);
    const EpgProgramme &first = list->front();
    EXPECT_EQ(first.channelId, QStringLiteral("channel_one"));
    EXPECT_EQ(first.start, utc(2022, 3, 31, 18, 0));
    EXPECT_EQ(first.end, utc(2022, 3, 31, 19, 0));
    EXPECT_EQ(first.description, QStringLiteral("This programme entry showcases all possible features of the DTD"));

    const XmltvParseOutcome withComment = parseWhole(readData("comments.xml"));
    ASSERT_FALSE(withComment.hasError());
    const ProgrammeList *one = withComment.guide.find(QStringLiteral("channel_one"));
    ASSERT_TRUE(one && one->size() == 1);
    EXPECT_EQ(one->front().title, QStringLiteral("Breaking Bad"));
    EXPECT_EQ(one->front().start, utc(2022, 3, 31, 15, 0)); // 18:00 at +0300
    // Without a desc element the description is empty as an optional, which is not the same as an
    // empty text.
    EXPECT_FALSE(one->front().description.has_value());

    const XmltvParseOutcome amp = parseWhole(readData("amp.xml"));
    ASSERT_FALSE(amp.hasError());
    ASSERT_EQ(amp.guide.size(), 1); // the first programme has no stop, and no later one of its channel
    EXPECT_EQ(amp.guide.at(0).channelId, QStringLiteral("TA"));
    EXPECT_EQ(amp.guide.at(0).programmes.front().start, utc(2002, 10, 10, 8, 0));
}

// Real guides that use the optional parts of the format: times without seconds, programmes
// without stop.
TEST(XmltvParser, RealGuidesWithShortTimesAndOpenEndsKeepTheirProgrammes)
{
    struct Case {
        const char *file;
        qsizetype channels;
        qsizetype programmes;
    };
    // The counts are of what remains after parsing, not of the elements in the file. In
    // overlap.xml a run of six open programmes on one channel leaves five, because nothing follows
    // the sixth to close it.
    const Case cases[] = {
        {"clump.xml", 1, 2},      // "200204201725"
        {"length.xml", 1, 1},     // "200202240000 +0100"
        {"overlap.xml", 5, 13},   // six without stop on one channel: the last is dropped
        {"whitespace.xml", 1, 4}, // five without stop
    };
    for (const Case &c : cases) {
        // Names the sample file in any failure inside the loop, since the assertions below do not
        // print it themselves.
        SCOPED_TRACE(c.file);
        const XmltvParseOutcome out = parseWhole(readData(c.file));
        ASSERT_FALSE(out.hasError()) << out.error.toStdString();
        EXPECT_EQ(out.guide.size(), c.channels);
        EXPECT_EQ(out.guide.programmeCount(), c.programmes);
    }
    const XmltvParseOutcome length = parseWhole(readData("length.xml"));
    ASSERT_EQ(length.guide.programmeCount(), 1);
    // Midnight on 24 February at +0100 is 23:00 UTC on the 23rd, so a short time must still have
    // its offset applied.
    EXPECT_EQ(length.guide.at(0).programmes.front().start, utc(2002, 2, 23, 23, 0));
    EXPECT_EQ(length.guide.at(0).programmes.front().end, utc(2002, 2, 23, 23, 30));
    const XmltvParseOutcome clump = parseWhole(readData("clump.xml"));
    ASSERT_EQ(clump.guide.programmeCount(), 2);
    EXPECT_EQ(clump.guide.at(0).programmes.front().start, utc(2002, 4, 20, 17, 25));
    EXPECT_EQ(clump.guide.at(0).programmes.front().title, QStringLiteral("First in clump"));

    const XmltvParseOutcome overlap = parseWhole(readData("overlap.xml"));
    const ProgrammeList *one = overlap.guide.find(QStringLiteral("1"));
    ASSERT_NE(one, nullptr);
    // These are the five that remain of the open programmes. The list must be this long before
    // at(0) is read below.
    ASSERT_EQ(titles(*one), QStringList({"A", "B", "C", "D", "E"}));
    EXPECT_EQ(one->at(0).end, utc(2001, 12, 28, 11, 31, 1)); // where B starts
}

TEST(XmltvParser, ProgrammeContentCases)
{
    struct Case {
        const char *name;
        QByteArray doc;
        QString title;
        // An empty optional means no desc element, while an empty string means an element without
        // text. QString's == does not tell null from empty, so only the optional carries this
        // difference.
        std::optional<QString> description;
    };
    // This character takes two UTF-16 units in a QString, so it shows whether the parser writes
    // surrogate pairs correctly.
    const QString bmp = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, beyond U+FFFF
    // Hex escapes take as many hex digits as follow, so literals are split after some of them:
    // "\x01b" would be one escape, not a control byte and a letter. In the line-end case the CR
    // after the CDATA section and the LF after the comment stay two line ends, because the comment
    // separates them; a CR LF pair in direct sequence becomes one.
    const Case cases[] = {
        {"no title child", tv(programme("c", "<desc>d</desc>")), QStringLiteral("Programme"), QStringLiteral("d")},
        {"empty title element", tv(programme("c", "<title/>")), QString(), std::nullopt},
        {"title without text", tv(programme("c", "<title></title><desc/>")), QString(), QString()},
        {"first title wins", tv(programme("c", "<title>A</title><title>B</title><desc>x</desc><desc>y</desc>")),
         QStringLiteral("A"), QStringLiteral("x")},
        {"text kept untrimmed", tv(programme("c", "<title>  T \n</title><desc>\n Blah. </desc>")),
         QStringLiteral("  T \n"), QStringLiteral("\n Blah. ")},
        {"predefined and numeric references",
         tv(programme("c", "<title>&amp;&lt;&gt;&quot;&apos;&#233;&#xE9;&#x1F600;</title>")),
         QStringLiteral("&<>\"'\u00E9\u00E9") + bmp, std::nullopt},
        {"unknown or broken references stay literal", tv(programme("c", "<title>&nbsp; a & b &#xZZ; &amp</title>")),
         QStringLiteral("&nbsp; a & b &#xZZ; &amp"), std::nullopt},
        {"CDATA is taken raw", tv(programme("c", "<title>a<![CDATA[<b> & ]]>c</title>")), QStringLiteral("a<b> & c"),
         std::nullopt},
        {"comments and nested elements", tv(programme("c", "<title>A<!-- no -->B<i>C</i>D<?pi x?></title>")),
         QStringLiteral("ABCD"), std::nullopt},
        {"forbidden characters dropped, astral kept",
         tv(programme("c", "<title>a\x01" "b\x1F" "c&#1;d\xEF\xBF\xBE" "e\xF0\x9F\x98\x80</title>")),
         QStringLiteral("abcde") + bmp, std::nullopt},
        {"long runs around the characters that need a second look",
         tv(programme("c", "<title>0123456789abcdef0123456789\t\n\r0123456789abcdef\x01" "0123456789abcdef&amp;"
                           "0123456789abcdef\xC3\xA9\xEF\xBF\xBF" "0123456789abcdefghij</title>")),
         QStringLiteral("0123456789abcdef0123456789\t\n\n0123456789abcdef0123456789abcdef&0123456789abcdef\u00E9"
                        "0123456789abcdefghij"),
         std::nullopt},
        {"line ends: CR LF and a lone CR become LF, in CDATA too",
         tv(programme("c", "<title>a\r\nb\rc\r</title><desc>\r\n<![CDATA[x\r\ny\r]]>\r<!-- -->\n</desc>")),
         QStringLiteral("a\nb\nc\n"), QStringLiteral("\nx\ny\n\n\n")},
        {"references to CR and LF stay as they are", tv(programme("c", "<title>a&#13;&#10;b&#xD;</title>")),
         QStringLiteral("a\r\nb\r"), std::nullopt},
        {"malformed UTF-8 becomes U+FFFD", tv(programme("c", "<title>caf\xE9!</title>")),
         QStringLiteral("caf\uFFFD!"), std::nullopt},
        {"desc of a nested element is not the programme's", tv(programme("c", "<credits><desc>n</desc></credits>")),
         QStringLiteral("Programme"), std::nullopt},
        {"byte order mark, DTD with internal subset",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE tv SYSTEM \"xmltv.dtd\" [ <!ENTITY x \"a>b\"> ]>"
             + tv(programme("c", "<title>T</title>")).mid(21),
         QStringLiteral("T"), std::nullopt},
        {"single-quoted attributes, spaces around =",
         tv("<programme start = '20240101200000 +0000' stop='20240101210000 +0000' channel='c'><title>T</title></programme>"),
         QStringLiteral("T"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const XmltvParseOutcome out = parseWhole(c.doc);
        EXPECT_FALSE(out.hasError()) << out.error.toStdString();
        const ProgrammeList *list = out.guide.find(QStringLiteral("c"));
        // Each case holds one programme that must be kept, whatever its content. This has to be an
        // ASSERT because the lines below dereference the list.
        ASSERT_TRUE(list && list->size() == 1);
        EXPECT_EQ(list->front().title, c.title);
        EXPECT_EQ(list->front().description, c.description);
    }
}

// Texts are decoded by the parser's own UTF-8 reader: whatever the mix of ASCII runs,
// multi-byte characters and malformed sequences, the result is what Qt's decoder gives.
TEST(XmltvParser, TextDecodesLikeQt)
{
    // The later pieces are malformed on their own: a lone lead or continuation byte, a value above
    // U+10FFFF, a surrogate, an overlong form and cut sequences. Joined, they can become valid, as
    // "\xC3" followed by "\x80" gives U+00C0. None contains markup, a CR or a control character,
    // so decoding is the only thing that changes the text.
    const char *const pieces[] = {"a", "Journal de 20h ", "0123456789abcdefghij", "\xC3\xA9", "\xE2\x82\xAC",
                                  "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3", "\x80", "\xF4\x90\x80\x80",
                                  "\xED\xA0\x80", "\xC0\xAF", "\xE2\x82", "\xF0\x9F\x98"};
    // The seed is fixed and std::mt19937 is fully specified, so each run builds the same document
    // and a failing title index can be reproduced. Plain % keeps it so, as the standard
    // distributions may differ between libraries.
    std::mt19937 random(7);
    QByteArray doc = "<tv>";
    QList<QString> expected;
    for (int i = 0; i < 400; ++i) {
        QByteArray text;
        // Between 0 and 39 pieces, so titles without text occur too.
        const int count = int(random() % 40);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % std::size(pieces)];
        doc += programme("c", "<title>" + text + "</title>");
        expected += QString::fromUtf8(text);
    }
    doc += "</tv>";
    const XmltvParseOutcome out = parseWhole(doc);
    ASSERT_FALSE(out.hasError()) << out.error.toStdString();
    // Equal counts make index i refer to the same programme on both sides; one dropped programme
    // would shift all later comparisons. The programmes share channel "c", so the first entry
    // holds them all.
    ASSERT_EQ(out.guide.programmeCount(), expected.size());
    const ProgrammeList &list = out.guide.at(0).programmes;
    for (qsizetype i = 0; i < list.size(); ++i)
        ASSERT_EQ(list.at(i).title, expected.at(i)) << "title " << i;
}

TEST(XmltvParser, WhichProgrammesAreKept)
{
    // Each skipped programme of channel A fails for a different reason, so A must not appear at
    // all. The last element has no content, yet its attributes are complete, so it is kept with
    // the default title.
    const QByteArray doc = tv(
        // kept, in document order although the second starts earlier
        programme("B", "<title>late</title>", "20240101220000", "20240101230000")
        + programme("B", "<title>early</title>", "20240101080000", "20240101090000")
        // skipped: no start, short start, unreadable stop, no channel
        + "<programme stop=\"20240101200000\" channel=\"A\"><title>nostart</title></programme>"
        + programme("A", "<title>short</title>", "2024010120000")
        + programme("A", "<title>badstop</title>", "20240101200000", "tomorrow")
        + "<programme start=\"20240101200000\" stop=\"20240101210000\"><title>nochan</title></programme>"
        // kept: at any depth; channel ids are case- and space-exact; a duplicate stays
        + "<group><sub>" + programme("Sport 1 ", "<title>deep</title>") + "</sub></group>"
        + programme("sport 1", "<title>lower</title>") + programme("sport 1", "<title>lower</title>")
        + "<channel id=\"X\"><display-name>X</display-name></channel>"
        + "<programme start=\"20240101200000\" stop=\"20240101210000\" channel=\"B\"/>");
    const XmltvParseOutcome out = parseWhole(doc);
    ASSERT_FALSE(out.hasError()) << out.error.toStdString();
    // Channels stand in the order of their first programme. Neither A, whose programmes were all
    // skipped, nor X, which is only declared as a channel, gets an entry.
    ASSERT_EQ(out.guide.size(), 3);
    EXPECT_EQ(out.guide.at(0).channelId, QStringLiteral("B"));
    EXPECT_EQ(titles(out.guide.at(0).programmes),
              QStringList({QStringLiteral("late"), QStringLiteral("early"), QStringLiteral("Programme")}));
    EXPECT_EQ(out.guide.at(1).channelId, QStringLiteral("Sport 1 "));
    EXPECT_EQ(out.guide.at(2).channelId, QStringLiteral("sport 1"));
    EXPECT_EQ(out.guide.at(2).programmes.size(), 2);
    EXPECT_EQ(out.guide.find(QStringLiteral("A")), nullptr);
}

TEST(XmltvParser, ProgrammeWithoutStopEndsWhereTheNextOfItsChannelStarts)
{
    // Writes a programme without a stop attribute, which programme() cannot do.
    const auto open = [](const char *channel, const char *title, const char *start) {
        return QByteArray("<programme channel=\"") + channel + "\" start=\"" + start + "\"><title>" + title
            + "</title></programme>";
    };
    // The channels are interleaved on purpose: an open programme is closed by the next start of
    // its own channel, so b1 at 20:00 must not end a1.
    const QByteArray doc = tv(open("A", "a1", "20240101200000")
                              + programme("B", "<title>b1</title>", "20240101200000", "20240101210000")
                              + open("A", "a2", "202401012030")
                              // an unreadable start is no programme start: a2 stays open
                              + open("A", "nostart", "2024")
                              // skipped for its stop, but it does start: a2 ends here
                              + programme("A", "<title>badstop</title>", "20240101210000", "later")
                              // the last of a channel without stop is dropped, with its channel
                              + open("C", "c1", "20240101200000") + open("B", "b2", "20240101220000")
                              // taken as the document gives it, like an explicit stop
                              + open("D", "d1", "20240101230000")
                              + programme("D", "<title>d2</title>", "20240101200000", "20240101210000"));
    const XmltvParseOutcome out = parseWhole(doc);
    ASSERT_FALSE(out.hasError()) << out.error.toStdString();
    QStringList channels;
    for (const auto &e : out.guide.entries())
        channels += e.channelId;
    // A comes before B although a1 only gets its end after b1 was complete, so a channel's place
    // follows its first programme in the document. C had a place too but nothing to keep.
    EXPECT_EQ(channels, QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));

    ASSERT_EQ(channels.size(), 3);
    const ProgrammeList &a = out.guide.at(0).programmes;
    ASSERT_EQ(titles(a), QStringList({QStringLiteral("a1"), QStringLiteral("a2")}));
    // a2 starts at "202401012030", so a1 ends at 20:30 even though that time is written without
    // seconds.
    EXPECT_EQ(a.at(0).end, utc(2024, 1, 1, 20, 30));
    EXPECT_EQ(a.at(1).start, utc(2024, 1, 1, 20, 30));
    EXPECT_EQ(a.at(1).end, utc(2024, 1, 1, 21, 0));
    // b2 is the last of its channel and has no stop, so it is dropped, while b1 with its own stop
    // stays.
    EXPECT_EQ(titles(out.guide.at(1).programmes), QStringList({QStringLiteral("b1")}));
    const ProgrammeList &d = out.guide.at(2).programmes;
    ASSERT_EQ(d.size(), 2);
    // d1 starts at 23:00 and the next programme of D starts at 20:00, so d1 ends three hours
    // before it starts. The parser neither sorts nor corrects this.
    EXPECT_EQ(d.at(0).end, utc(2024, 1, 1, 20, 0));

    // The same when the programmes arrive a few bytes at a time.
    XmltvStreamParser parser;
    for (qsizetype i = 0; i < doc.size(); i += 7)
        parser.feed(doc.constData() + i, std::min<qsizetype>(7, doc.size() - i));
    // Guides can be compared directly, which covers channels, order and programmes at once. Open
    // programmes must survive between feed() calls for this to hold.
    EXPECT_EQ(parser.finish().guide, out.guide);
}

TEST(XmltvParser, AttributeValuesFoldTabsAndLineEndsIntoSpaces)
{
    struct Case {
        const char *name;
        QByteArray attributes;
        QString channel;
        qint64 start;
    };
    // A raw tab, CR or LF becomes one space, and CR LF together also becomes just one, so "b\r\nc"
    // reads "b c". A character written as a reference is exempt, which is why &#9; stays a tab.
    const Case cases[] = {
        {"tab before the offset", "channel=\"c\" start=\"20240101200000\t+0100\"", QStringLiteral("c"), utc(2024, 1, 1, 19, 0)},
        {"CR LF before the offset", "channel=\"c\" start=\"20240101200000\r\n+0100\"", QStringLiteral("c"), utc(2024, 1, 1, 19, 0)},
        {"line ends and tabs in a channel id", "channel=\"a\tb\r\nc\rd\ne\" start=\"20240101200000\"",
         QStringLiteral("a b c d e"), utc(2024, 1, 1, 20, 0)},
        {"a tab reference stays a tab", "channel=\"a&#9;b\" start=\"20240101200000\"", QStringLiteral("a\tb"),
         utc(2024, 1, 1, 20, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tag is built by hand because programme() takes no free attribute text. The stop is a
        // fixed midnight after each start, so no case is dropped for its times.
        const XmltvParseOutcome out =
            parseWhole(tv("<programme " + c.attributes + " stop=\"20240102000000\"><title>t</title></programme>"));
        ASSERT_FALSE(out.hasError()) << out.error.toStdString();
        ASSERT_EQ(out.guide.size(), 1);
        EXPECT_EQ(out.guide.at(0).channelId, c.channel);
        EXPECT_EQ(out.guide.at(0).programmes.front().start, c.start);
    }
}

TEST(XmltvParser, DeclaredSingleByteEncodings)
{
    struct Case {
        const char *name;
        QByteArray declaration;
        QString channel;
        QString title;
    };
    // The same bytes read differently in each encoding. 0x80 and 0x92 are control characters in
    // ISO-8859-1 but the euro sign and a quotation mark in Windows-1252, where 0x81 is undefined
    // and becomes U+FFFD. The reference &#233; names a code point, so it gives the same letter
    // everywhere.
    const QByteArray latinBody = "<tv><programme channel=\"Cha\xEEne\" start=\"20240101200000\" stop=\"20240101210000\">"
                                 "<title>Caf\xE9 \x80\x92\x81 &#233;</title></programme></tv>";
    // The channel id is checked along with the title, because the encoding must apply to attribute
    // values as well as to text. A line end before the declaration does not stop it from being
    // read.
    const Case cases[] = {
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", QStringLiteral("Cha\u00EEne"),
         QStringLiteral("Caf\u00E9 \u0080\u0092\u0081 \u00E9")},
        {"latin1 in single quotes, spaces around =", "<?xml version='1.0' encoding = 'latin1' ?>",
         QStringLiteral("Cha\u00EEne"), QStringLiteral("Caf\u00E9 \u0080\u0092\u0081 \u00E9")},
        {"Windows-1252, any case", "\n<?xml version=\"1.0\" encoding=\"windows-1252\"?>", QStringLiteral("Cha\u00EEne"),
         QStringLiteral("Caf\u00E9 \u20AC\u2019\uFFFD \u00E9")},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", QStringLiteral("Cha\uFFFDne"),
         QStringLiteral("Caf\uFFFD \uFFFD\uFFFD\uFFFD \u00E9")},
        {"no declaration", "", QStringLiteral("Cha\uFFFDne"), QStringLiteral("Caf\uFFFD \uFFFD\uFFFD\uFFFD \u00E9")},
        {"other encodings stay UTF-8", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>", QStringLiteral("Cha\uFFFDne"),
         QStringLiteral("Caf\uFFFD \uFFFD\uFFFD\uFFFD \u00E9")},
        {"a byte-order mark outranks the declaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
         QStringLiteral("Cha\uFFFDne"), QStringLiteral("Caf\uFFFD \uFFFD\uFFFD\uFFFD \u00E9")},
        {"only the declaration counts", "<?xml-stylesheet encoding=\"ISO-8859-1\"?>", QStringLiteral("Cha\uFFFDne"),
         QStringLiteral("Caf\uFFFD \uFFFD\uFFFD\uFFFD \u00E9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray doc = c.declaration + latinBody;
        const XmltvParseOutcome whole = parseWhole(doc);
        ASSERT_FALSE(whole.hasError()) << whole.error.toStdString();
        ASSERT_EQ(whole.guide.size(), 1);
        EXPECT_EQ(whole.guide.at(0).channelId, c.channel);
        EXPECT_EQ(whole.guide.at(0).programmes.front().title, c.title);
        // One byte at a time: the declaration is read before any text is decoded.
        XmltvStreamParser parser;
        // The encoding name itself arrives in fragments here, so the parser has to collect the
        // declaration across calls.
        for (const char byte : doc)
            parser.feed(&byte, 1);
        EXPECT_EQ(parser.finish().guide, whole.guide);
    }
}

TEST(XmltvParser, ProgrammesOfAChannelShareOneChannelId)
{
    // The programme of "d" sits between the two of "c", so sharing cannot rest on comparing with
    // the previous programme only.
    const XmltvParseOutcome out = parseWhole(
        tv(programme("c", "<title>1</title>") + programme("d", "") + programme("c", "<title>2</title>")));
    const ProgrammeList *list = out.guide.find(QStringLiteral("c"));
    ASSERT_TRUE(list && list->size() == 2);
    // Equal data pointers mean one shared string buffer. Comparing the ids by value would pass
    // even if each programme held its own copy.
    EXPECT_EQ(list->at(0).channelId.constData(), list->at(1).channelId.constData());
    EXPECT_EQ(list->at(0).channelId.constData(), out.guide.at(0).channelId.constData());
}

TEST(XmltvParser, BrokenDocumentsGiveNoProgrammes)
{
    const QByteArray good = programme("c", "<title>ok</title>");
    // Most documents contain at least one complete programme, so the empty guide shows that
    // earlier results are discarded. The first cut removes 30 bytes and ends inside the second
    // programme's opening title tag; the second cut leaves "<t" of the only title.
    const std::pair<const char *, QByteArray> cases[] = {
        {"mismatched end tag", readData("broken.xml")},
        {"cut inside a programme", tv(good + good).left(tv(good + good).size() - 30)},
        {"cut inside a tag", tv(good).left(tv(good).indexOf("</programme>") - 15)},
        {"cut inside a comment", "<tv>" + good + "<!-- never ends"},
        {"root never closed", "<tv>" + good},
        {"text after the root", tv(good) + "junk"},
        {"second root", tv(good) + "<tv></tv>"},
        {"unquoted attribute", "<tv><programme channel=c start=\"20240101200000\"/></tv>"},
        {"not XML at all", "Service Unavailable, try again later."},
        {"only whitespace", " \n "},
        {"end tag without start", "</tv>"},
    };
    for (const auto &[name, doc] : cases) {
        SCOPED_TRACE(name);
        const XmltvParseOutcome out = parseWhole(doc);
        EXPECT_TRUE(out.hasError());
        EXPECT_TRUE(out.guide.isEmpty());
    }
}

TEST(XmltvParser, EmptyOrProgrammeFreeInputIsNotAnError)
{
    // Zero bytes are accepted as a guide without programmes, while a document of blanks only is an
    // error in the test above.
    EXPECT_FALSE(parseWhole({}).hasError());
    const XmltvParseOutcome channelsOnly = parseWhole(
        "<?xml version=\"1.0\"?><!DOCTYPE tv SYSTEM \"xmltv.dtd\"><tv><channel id=\"1\"/></tv>");
    EXPECT_FALSE(channelsOnly.hasError());
    EXPECT_TRUE(channelsOnly.guide.isEmpty());
}

// Every construct cut at every possible byte must read the same as the whole document.
TEST(XmltvStreamParser, AnySplitIntoPiecesGivesTheSameGuide)
{
    // The entity value holds "]>" inside quotes, which must not end the DOCTYPE. tv() puts another
    // XML declaration after the comment, and the parser passes over it. The texts contain
    // references, multi-byte characters, a CR LF pair and a CDATA section, so that cuts fall
    // inside each of them.
    const QByteArray doc = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE tv [ <!ENTITY e \"]>\"> ]>\n<!-- head -->"
        + tv(programme("caf\xC3\xA9 &amp; co", "<title>&#x1F600;A&amp;B&lt;\xC3\xA9\xEF\xBF\xBF\x02<![CDATA[x]]y]]></title>"
                                               "<desc>d<!-- c -->e\xE2\x82\xAC\r\nf\r</desc>")
             + programme("c2", "<title>t</title>", "20240101200000 -0130", "20240101210000 -0130"));
    const XmltvParseOutcome whole = parseWhole(doc);
    ASSERT_FALSE(whole.hasError()) << whole.error.toStdString();
    ASSERT_EQ(whole.guide.size(), 2);
    EXPECT_EQ(whole.guide.at(0).channelId, QStringLiteral("caf\u00E9 & co"));
    // U+FFFF and the control byte 0x02 are dropped, and the "]]" inside the CDATA section is kept
    // because no ">" follows it. The whole result is checked by hand first, since it serves as the
    // reference for all splits below.
    EXPECT_EQ(whole.guide.at(0).programmes.front().title, QString::fromUtf8("\xF0\x9F\x98\x80" "A&B<\xC3\xA9x]]y"));
    EXPECT_EQ(whole.guide.at(0).programmes.front().description, QStringLiteral("de\u20AC\nf\n"));

    for (int piece = 1; piece <= 17; ++piece) {
        // The first piece has the size of the offset and the rest have the full size, so each
        // piece size meets each alignment: 153 splits in all. With offset 0 the first call passes
        // no bytes, which must have no effect.
        for (int offset = 0; offset < piece; ++offset) {
            // A parser handles one document, so each split starts with a new one.
            XmltvStreamParser parser;
            parser.feed(doc.constData(), offset);
            for (qsizetype i = offset; i < doc.size(); i += piece)
                parser.feed(doc.constData() + i, std::min<qsizetype>(piece, doc.size() - i));
            const XmltvParseOutcome out = parser.finish();
            ASSERT_FALSE(out.hasError()) << "piece " << piece << " offset " << offset << ": " << out.error.toStdString();
            ASSERT_EQ(out.guide, whole.guide) << "piece " << piece << " offset " << offset;
        }
    }
}

// Tokens longer than the pieces (a long comment, a long attribute) are collected across them.
TEST(XmltvStreamParser, TokensLongerThanThePieces)
{
    // At 307,200 bytes each, the attribute, the comment and the description are longer than the
    // first three piece sizes, so one token spans several calls.
    const QByteArray longText(300 * 1024, 'x');
    const QByteArray doc = tv(programme("c", "<title>a</title>").repeated(50)
                              + "<programme note=\"" + longText + "\" start=\"20240101200000\" stop=\"20240101210000\" "
                                "channel=\"c\"><title>b<!--" + longText + "-->c</title><desc>" + longText + "</desc></programme>"
                              + programme("c", "<title>d</title>").repeated(50));
    const XmltvParseOutcome whole = parseWhole(doc);
    ASSERT_FALSE(whole.hasError()) << whole.error.toStdString();
    // 50 short programmes, the long one and 50 more make 101, so the long one has index 50. The
    // programmes after it show that parsing continues correctly once the long tokens are done.
    ASSERT_EQ(whole.guide.programmeCount(), 101);
    EXPECT_EQ(whole.guide.at(0).programmes.at(50).title, QStringLiteral("bc"));
    EXPECT_EQ(whole.guide.at(0).programmes.at(50).description->size(), longText.size());
    // The last size, 1,048,576 bytes, exceeds the whole document of roughly 930,000 bytes, so it
    // covers feeding everything in one call through the same loop.
    for (const qsizetype piece : {qsizetype(1000), qsizetype(64 * 1024 + 3), qsizetype(100 * 1024), qsizetype(1 << 20)}) {
        XmltvStreamParser parser;
        for (qsizetype i = 0; i < doc.size(); i += piece)
            ASSERT_TRUE(parser.feed(doc.constData() + i, std::min(piece, doc.size() - i)));
        const XmltvParseOutcome out = parser.finish();
        ASSERT_FALSE(out.hasError()) << piece << ": " << out.error.toStdString();
        ASSERT_EQ(out.guide, whole.guide) << piece;
    }
}

TEST(XmltvReader, GzipIsDetectedByItsFirstBytes)
{
    const QByteArray plain = readData("example.xml");
    const XmltvParseOutcome expected = parseWhole(plain);
    // Without this check two empty guides would compare equal and the test would prove nothing.
    ASSERT_FALSE(expected.guide.isEmpty());

    const QByteArray gz = gzip(plain);
    ASSERT_EQ(uchar(gz[0]), 0x1F);
    const XmltvParseOutcome fromGzip = parseXmltv(gz);
    EXPECT_FALSE(fromGzip.hasError()) << fromGzip.error.toStdString();
    EXPECT_EQ(fromGzip.guide, expected.guide);

    // Two gzip members one after the other read as one text.
    const qsizetype cut = plain.indexOf("<programme start=\"20220331180000 +0000\" stop");
    // Each half is compressed separately, so the first member ends where a programme begins.
    // Reading only the first member would leave the document unclosed and give an error.
    const XmltvParseOutcome twoMembers = parseXmltv(gzip(plain.left(cut)) + gzip(plain.mid(cut)));
    EXPECT_FALSE(twoMembers.hasError()) << twoMembers.error.toStdString();
    EXPECT_EQ(twoMembers.guide, expected.guide);

    // The same bytes fed in small pieces through the reader.
    XmltvReader reader;
    // Five bytes are less than a gzip header, which takes at least ten, so the header is spread
    // over several calls.
    for (qsizetype i = 0; i < gz.size(); i += 5)
        reader.feed(gz.constData() + i, std::min<qsizetype>(5, gz.size() - i));
    EXPECT_TRUE(reader.isGzip());
    EXPECT_EQ(reader.finish().guide, expected.guide);

    // Two bytes that look like the magic are too short to be gzip: plain text, not XML.
    XmltvReader tiny;
    tiny.feed("\x1F\x8B", 2);
    const XmltvParseOutcome tinyOut = tiny.finish();
    // Although both bytes match the gzip magic, the input counts as plain text, so the error comes
    // from reading it as XML and not from inflating.
    EXPECT_FALSE(tiny.isGzip());
    EXPECT_TRUE(tinyOut.hasError());
}

TEST(XmltvReader, BrokenGzip)
{
    const QByteArray doc = tv(programme("c", "<title>a</title>").repeated(200));
    const QByteArray gz = gzip(doc);

    // Half of the stream would yield part of the text, but a cut stream counts as a failure of the
    // whole. The error has to mention gzip, so that a user can tell it from broken XML.
    const XmltvParseOutcome cut = parseXmltv(gz.left(gz.size() / 2));
    EXPECT_TRUE(cut.hasError());
    EXPECT_TRUE(cut.error.contains(QStringLiteral("gzip"))) << cut.error.toStdString();
    EXPECT_TRUE(cut.guide.isEmpty());

    // The whole document inflates, but the stream stops before its end (no trailer): nothing.
    const XmltvParseOutcome noTrailer = parseXmltv(gz.left(gz.size() - 8));
    EXPECT_TRUE(noTrailer.hasError());
    EXPECT_TRUE(noTrailer.guide.isEmpty());

    QByteArray corrupt = gz;
    // XOR with a nonzero value changes each of these twenty bytes. The first two stay as they are,
    // so the input is still recognised as gzip and fails while being read as such.
    for (qsizetype i = 20; i < 40; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    EXPECT_TRUE(parseXmltv(corrupt).hasError());
}

TEST(XmltvReader, BytesAfterTheLastGzipMemberAreIgnoredWhereverThePiecesEnd)
{
    const QByteArray doc = tv(programme("c", "<title>a</title>").repeated(20));
    // Padding after the member that holds 0x1F further on: once the stream went on with
    // something that is not a member, a later piece starting with 0x1F is padding too.
    const QByteArray gz = gzip(doc) + QByteArray("\x05pad\x1F\x00pad\x1F\x8B\x08", 12);
    // Pieces of one byte make a call begin exactly at each 0x1F of the padding; the last size
    // gives the member and the padding in a single call.
    for (qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(7), gz.size()}) {
        XmltvReader reader;
        for (qsizetype i = 0; i < gz.size(); i += piece)
            reader.feed(gz.constData() + i, std::min(piece, gz.size() - i));
        const XmltvParseOutcome out = reader.finish();
        EXPECT_FALSE(out.hasError()) << "pieces of " << piece << ": " << out.error.toStdString();
        EXPECT_EQ(out.guide.programmeCount(), 20) << "pieces of " << piece;
    }
}

TEST(XmltvReader, InflatingPastTheLimitStopsWithNoProgrammes)
{
    const QByteArray doc = tv(programme("c", "<title>a</title>").repeated(2000));
    const QByteArray gz = gzip(doc);

    // The limit counts inflated bytes, not compressed ones, and is inclusive: a text of exactly
    // that size passes, and one byte less makes it fail.
    const XmltvParseOutcome within = parseXmltv(gz, doc.size());
    EXPECT_FALSE(within.hasError());
    EXPECT_EQ(within.guide.programmeCount(), 2000);

    const XmltvParseOutcome over = parseXmltv(gz, doc.size() - 1);
    EXPECT_TRUE(over.hasError());
    EXPECT_TRUE(over.guide.isEmpty());

    // The inflater itself stops at the limit instead of producing the rest.
    qint64 delivered = 0;
    // The callback only counts and returns true to ask for more, so the stop must come from the
    // limit. The text is over 216,000 bytes long, far above the limit of 1000.
    GzipInflater inflater([&](const char *, qsizetype n) { delivered += n; return true; }, 1000);
    EXPECT_FALSE(inflater.feed(gz.constData(), gz.size()));
    // feed() returning false only says that inflating stopped; limitExceeded() tells that the
    // limit was the reason.
    EXPECT_TRUE(inflater.limitExceeded());
    EXPECT_LE(delivered, 1000);
}

TEST(XmltvReader, FileIsReadInPiecesLikeBytes)
{
    // The text is more than three million bytes long, so a file reader working in pieces has to go
    // through many of them.
    const QByteArray doc = tv(programme("c", "<title>a</title><desc>long enough to span pieces</desc>").repeated(30000));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("guide.xml.gz"));
    {
        // The inner block closes the file before it is parsed. Otherwise some data could still sit
        // in the write buffer and the parser would see a cut stream.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gzip(doc));
    }
    const XmltvParseOutcome fromFile = parseXmltvFile(path);
    EXPECT_FALSE(fromFile.hasError()) << fromFile.error.toStdString();
    EXPECT_EQ(fromFile.guide.programmeCount(), 30000);
    EXPECT_EQ(fromFile.guide, parseWhole(doc).guide);

    // A file that cannot be opened is reported through the same outcome type, so callers need only
    // one error check.
    EXPECT_TRUE(parseXmltvFile(dir.filePath(QStringLiteral("missing.xml"))).hasError());
}

// A guide cut anywhere before its end gives nothing and reports the cut; garbage in the
// middle never crashes the parser.
TEST(XmltvParser, CutAnywhereGivesNothing)
{
    const QByteArray doc = readData("example.xml");
    const XmltvParseOutcome whole = parseWhole(doc);
    ASSERT_FALSE(whole.hasError());
    // The first position after the root's end tag. A cut from here on removes nothing but trailing
    // bytes, so the guide must be complete; any earlier cut leaves the root open.
    const qsizetype rootEnd = doc.lastIndexOf("</tv>") + 5;
    // Starts at 1 because empty input is not an error.
    for (qsizetype cut = 1; cut < doc.size(); ++cut) {
        const XmltvParseOutcome out = parseWhole(doc.left(cut));
        if (cut < rootEnd) {
            ASSERT_TRUE(out.hasError()) << "cut at " << cut;
            ASSERT_TRUE(out.guide.isEmpty()) << "cut at " << cut;
        } else {
            ASSERT_FALSE(out.hasError()) << "cut at " << cut;
            ASSERT_EQ(out.guide, whole.guide) << "cut at " << cut;
        }
    }
    for (qsizetype at = 0; at < doc.size(); at += 7) {
        // A fresh copy each time, so only one byte differs from the valid document.
        QByteArray mangled = doc;
        // The literal holds eight bytes, including a zero byte and 0xFF. As the position moves by
        // 7 and the index is taken modulo 8, consecutive rounds use a different byte: index 0,
        // then 7, 6, 5 and so on. The outcome is ignored, since some changes still leave a valid
        // document; the parser only has to return.
        mangled[at] = "<>&\"'\x00\xFF/"[at % 8];
        (void)parseWhole(mangled);
    }
}
