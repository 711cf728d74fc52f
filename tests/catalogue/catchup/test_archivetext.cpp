/*
 * Checks how archive text and times are read. Text that has the form of Base64 is replaced by its
 * decoding if that gives valid UTF-8. Times are parsed into a date, a time and an optional offset,
 * then turned into the panel's wall time or an instant. The first three tests run tables of cases;
 * the last follows two times through the zones.
 */
#include "catalogue/catchup/archivetext.h"

#include "support/scopedtimezone.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

TEST(ArchiveText, WhatLooksLikeBase64)
{
    // The form alone decides: a length that is a multiple of four, the standard alphabet, and
    // padding of one or two signs at the very end. So the plain word "Cool" passes, while the
    // empty text, "ab-_" and a trailing line break do not.
    const struct {
        const char *text;
        bool base64;
    } cases[] = {
        {"R2xvYmFsIEhlYWRsaW5lcw==", true}, {"TWFya2V0IFdyYXA=", true}, {"Cool", true}, {"ab+/", true},
        {"", false},     {"abc", false},         {"ab=c", false},   {"a===", false}, {"====", false},
        {"ab-_", false}, {"Le journal", false},  {"abcd\n", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isBase64Text(QString::fromUtf8(c.text)), c.base64) << c.text;
}

TEST(ArchiveText, DecodedOnlyWhenItGivesValidUtf8)
{
    // "Cool" decodes to the bytes 0A 8A 25, and 8A cannot start a UTF-8 character, so the word is
    // kept.
    const struct {
        const char *received;
        const char *shown;
    } cases[] = {
        {"R2xvYmFsIEhlYWRsaW5lcw==", "Global Headlines"},
        {"w4ltaXNzaW9uIHNww6ljaWFsZQ==", "Émission spéciale"},
        // Four plain letters whose Base64 decoding is not UTF-8 stay as they are.
        {"Cool", "Cool"},
        {"News", "News"},
        // Base64 of the bytes FF FE 41: not UTF-8.
        {"//5B", "//5B"},
        {"Le journal de 20h", "Le journal de 20h"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeArchiveText(QString::fromUtf8(c.received)), QString::fromUtf8(c.shown)) << c.received;
}

TEST(ArchiveText, ServerTimes)
{
    // Offsets are seconds east of UTC: -0530 gives -(5 * 3600 + 30 * 60) = -19800. No offset is
    // not the same as offset 0, which "Z" gives. A date alone means midnight, and impossible dates
    // are refused, not rolled over.
    const struct {
        const char *text;
        bool ok;
        QDate date;
        QTime time;
        std::optional<int> offset;
    } cases[] = {
        {"2024-03-05 20:30:00", true, {2024, 3, 5}, {20, 30}, std::nullopt},
        {"2024-03-05T20:30:00", true, {2024, 3, 5}, {20, 30}, std::nullopt},
        {"2024-03-05 20:30", true, {2024, 3, 5}, {20, 30}, std::nullopt},
        {"2024-03-05 20:30:15.250", true, {2024, 3, 5}, {20, 30, 15, 250}, std::nullopt},
        {"2024-03-05T20:30:00Z", true, {2024, 3, 5}, {20, 30}, 0},
        {"2024-03-05 20:30:00+01:00", true, {2024, 3, 5}, {20, 30}, 3600},
        {"2024-03-05 20:30:00 -0530", true, {2024, 3, 5}, {20, 30}, -19800},
        {"20240305T203000", true, {2024, 3, 5}, {20, 30}, std::nullopt},
        {"2024-03-05", true, {2024, 3, 5}, {0, 0}, std::nullopt},
        {" 2024-03-05 20:30:00 ", true, {2024, 3, 5}, {20, 30}, std::nullopt},
        {"", false, {}, {}, std::nullopt},
        {"yesterday", false, {}, {}, std::nullopt},
        {"2024-13-05 20:30:00", false, {}, {}, std::nullopt},
        {"2024-02-30 20:30:00", false, {}, {}, std::nullopt},
        {"2024-03-05 25:30:00", false, {}, {}, std::nullopt},
        {"2024-03-05 20:30:00 extra", false, {}, {}, std::nullopt},
        {"1709670600", false, {}, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<ArchiveTime> t = ArchiveTime::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(t.has_value(), c.ok) << c.text;
        // The assertion above has passed, so an empty result here is an expected refusal with no
        // fields to compare.
        if (!t)
            continue;
        EXPECT_EQ(t->date, c.date) << c.text;
        EXPECT_EQ(t->time, c.time) << c.text;
        EXPECT_EQ(t->offsetSeconds, c.offset) << c.text;
    }
}

TEST(ArchiveText, WallTimesStayAsThePanelWroteThem)
{
    const ScopedTimeZone viewer("Europe/Paris");
    const QTimeZone newYork("America/New_York");
    // Both name one moment, as New York is at UTC-5 in January: 15:00 there is 20:00 UTC.
    const ArchiveTime wall = *ArchiveTime::parse(u"2024-01-10 15:00:00");
    const ArchiveTime exact = *ArchiveTime::parse(u"2024-01-10T20:00:00Z");
    const QString pattern = QStringLiteral("yyyy-MM-dd:HH-mm");

    // A wall time is the panel's own: written as it came, an instant in the panel's zone.
    EXPECT_EQ(wall.panelTime(newYork).toString(pattern), "2024-01-10:15-00");
    EXPECT_EQ(wall.panelTime(std::nullopt).toString(pattern), "2024-01-10:15-00");
    EXPECT_EQ(wall.instant(newYork).toMSecsSinceEpoch(), exact.instant(std::nullopt).toMSecsSinceEpoch());
    // Without a known zone, the viewer's local time (Paris: 14:00 UTC).
    EXPECT_EQ(wall.instant(std::nullopt).toUTC().time(), QTime(14, 0));
    // A time with an offset moves to the panel's zone, else keeps its own.
    EXPECT_EQ(exact.panelTime(newYork).toString(pattern), "2024-01-10:15-00");
    EXPECT_EQ(exact.panelTime(std::nullopt).toString(pattern), "2024-01-10:20-00");
}
