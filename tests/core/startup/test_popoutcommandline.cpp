/*
 * Checks the writing side of a pop-out launch. popoutCommandLine turns a PopoutLaunch into the
 * flag and its four values, and shortestRealText gives the text form of a real number. The last
 * test hands the result to parsePopoutArguments, so writer and reader have to agree on the order
 * of the values and the escaping of the JSON.
 */
#include "core/startup/popoutarguments.h"
#include "core/startup/popoutcommandline.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace kelm;

TEST(PopoutCommandLine, VolumeIsTheShortestExactTextWithAFraction)
{
    // A fixed precision cannot satisfy all rows: with 17 significant digits 0.1 would print as
    // 0.10000000000000001, yet 33.333333333333336 needs all 17. Whole numbers still get a
    // fraction, 55 giving 55.0.
    const struct {
        double volume;
        const char *text;
    } rows[] = {
        {55, "55.0"}, {47.6, "47.6"}, {100, "100.0"}, {0, "0.0"}, {0.1, "0.1"}, {33.333333333333336, "33.333333333333336"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(shortestRealText(row.volume), QString::fromLatin1(row.text)) << row.volume;
        // Exact comparison is meant: the text must read back as the very same double.
        EXPECT_EQ(QString::fromLatin1(row.text).toDouble(), row.volume) << row.text;
    }
}

TEST(PopoutCommandLine, ASlotWithoutDeviceGivesTheFiveArguments)
{
    const QStringList args = popoutCommandLine({QStringLiteral("TF1 HD"), QStringLiteral("http://h/live/u/p/1.ts"), 55, std::nullopt});
    EXPECT_EQ(args, QStringList({"--popout", R"([{"name":"TF1 HD","url":"http://h/live/u/p/1.ts"}])", "0", "55.0", "null"}));

    const QStringList withDevice = popoutCommandLine({"A", "u", 47.6, QStringLiteral("pulse/hdmi")});
    EXPECT_EQ(withDevice.mid(3), QStringList({"47.6", "pulse/hdmi"}));
}

// What the slot writes is what the pop-out process reads: quotes, backslashes, control
// characters and non-Latin names survive the trip unchanged.
TEST(PopoutCommandLine, NamesAreEscapedAndReadBackUnchanged)
{
    // The last name is a backslash and a quote; if either went out unescaped, the JSON string
    // would end too early or not at all.
    const QString names[] = {
        QStringLiteral(R"(Le "Direct" \ Sport)"),
        QStringLiteral("tab\there\nnew line"),
        QStringLiteral("قناة 中文 Chaîne"),
        QStringLiteral(R"(\")"),
    };
    for (const QString &name : names) {
        const PopoutLaunch launch{name, QStringLiteral("http://x/a?b=\"c\"&d=\\e"), 47.6, QStringLiteral("alsa/default")};
        const QStringList args = popoutCommandLine(launch);
        ASSERT_EQ(args.size(), 5);
        EXPECT_TRUE(args[1].startsWith(QStringLiteral(R"([{"name":)"))) << args[1].toStdString();
        // The name key has to be written before the url key.
        EXPECT_LT(args[1].indexOf(QStringLiteral(R"("name")")), args[1].indexOf(QStringLiteral(R"("url")")));
        EXPECT_FALSE(args[1].contains(u'\n')) << "a raw line break in the JSON text";

        const Result<PopoutArguments> read = parsePopoutArguments(args, 0);
        ASSERT_TRUE(read.ok()) << read.errorMessage().toStdString();
        ASSERT_EQ(read->channels.size(), 1u);
        EXPECT_EQ(read->channels[0].name(), name);
        EXPECT_EQ(read->channels[0].url(), launch.url);
        EXPECT_EQ(read->startIndex, 0);
        EXPECT_DOUBLE_EQ(read->volume, 47.6);
        EXPECT_EQ(read->audioDevice, launch.audioDevice);
    }
}
