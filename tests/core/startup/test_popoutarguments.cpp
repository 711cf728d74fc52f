/*
 * Checks the two steps that turn an argument list into a pop-out start. popoutIndex finds the flag
 * and makes sure four values follow; parsePopoutArguments takes that index and reads a JSON list
 * of channels, a start index, a volume and an audio device, in this order. A bad list or index
 * fails the whole parse, whereas a bad volume becomes 100 and the text null means no device.
 */
#include "core/startup/popoutarguments.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelm;

namespace {
QStringList args(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *a : list)
        out << QString::fromUtf8(a);
    return out;
}
const char *oneChannel = R"([{"name":"A","url":"u"}])";
} // namespace

TEST(PopoutArguments, FourValuesAfterTheFlagSelectThePopoutStart)
{
    // Only the number of values counts here, so the volume abc is accepted. The result is the
    // position of the flag itself: 0 here, 1 once an x stands before it.
    EXPECT_EQ(popoutIndex(args({"--popout", oneChannel, "0", "abc", "null"})), 0);
    EXPECT_EQ(popoutIndex(args({"x", "--popout", oneChannel, "0", "1", "null", "extra"})), 1);
    // Three values: the normal start-up runs.
    EXPECT_EQ(popoutIndex(args({"--popout", "[]", "0", "50"})), std::nullopt);
    EXPECT_EQ(popoutIndex(args({"--POPOUT", oneChannel, "0", "1", "null"})), std::nullopt);
    EXPECT_EQ(popoutIndex(args({})), std::nullopt);
}

TEST(PopoutArguments, ParsesChannelsIndexVolumeAndDevice)
{
    // The start index counts from 0, so 1 selects B. The extra key x is kept in the channel's
    // fields.
    const QStringList a = args({"--popout", R"([{"name":"A","url":"u"},{"name":"B","url":"v","x":"y"}])",
                                "1", "37.5", "alsa/default"});
    Result<PopoutArguments> p = parsePopoutArguments(a, 0);
    ASSERT_TRUE(p.ok()) << p.errorMessage().toStdString();
    ASSERT_EQ(p->channels.size(), 2u);
    EXPECT_EQ(p->channels[0].name(), "A");
    EXPECT_EQ(p->channels[1].url(), "v");
    EXPECT_EQ(p->channels[1].fields.value("x"), "y");
    EXPECT_EQ(p->startIndex, 1);
    EXPECT_DOUBLE_EQ(p->volume, 37.5);
    EXPECT_EQ(p->audioDevice, QStringLiteral("alsa/default"));
}

TEST(PopoutArguments, VolumeThatDoesNotParseIsFullVolume)
{
    for (const char *volume : {"abc", "", "nan", "NaN", "inf", "-inf", "1e999"}) {
        Result<PopoutArguments> p =
            parsePopoutArguments(args({"--popout", oneChannel, "0", volume, "null"}), 0);
        ASSERT_TRUE(p.ok()) << volume;
        EXPECT_DOUBLE_EQ(p->volume, 100.0) << volume;
        EXPECT_FALSE(p->audioDevice.has_value());
    }
}

TEST(PopoutArguments, MalformedValuesAreErrors)
{
    // Volume and device are valid in each row, so a failure comes from the list or the index. With
    // one channel, 0 is the only index that fits.
    const struct {
        const char *channels;
        const char *index;
    } cases[] = {
        {"[1]", "0"},                                // element not an object
        {R"([{"name":"A","url":null}])", "0"},       // value not a text
        {R"([{"name":5,"url":"u"}])", "0"},          // value not a text
        {R"({"name":"A","url":"u"})", "0"},          // not a list
        {"[{", "0"},                                 // not JSON
        {oneChannel, "x"},                           // index not an integer
        {oneChannel, "1.5"},
        {"[]", "0"},                                 // nothing to play
        {oneChannel, "1"},                           // index outside the list
        {oneChannel, "-1"},
    };
    for (const auto &c : cases) {
        Result<PopoutArguments> p =
            parsePopoutArguments(args({"--popout", c.channels, c.index, "50", "null"}), 0);
        EXPECT_FALSE(p.ok()) << c.channels << " / " << c.index;
    }
}
