// The engine configuration as pure functions: the three settings read at creation, the
// buffer sizes, the properties in their order (both platforms), the protocol whitelist.

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "playback/engine/engineoptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

// Returns the value of the first entry with this name. The "<absent>" marker lets a test tell an
// option that was left out from one that is present, whatever its value. A second entry with the
// same name would go unseen here; the full lists built by namesOf show it.
QString valueOf(const EngineSettings &settings, const QString &name)
{
    for (const EngineSetting &s : settings)
        if (s.name == name)
            return s.value;
    return QStringLiteral("<absent>");
}

// Flattens each pair to "name=value" and keeps the list order, so one comparison of two such lists
// checks names, values, order and duplicates together.
QStringList namesOf(const EngineSettings &settings)
{
    QStringList names;
    for (const EngineSetting &s : settings)
        names << s.name + u'=' + s.value;
    return names;
}

// Gives each test its own store in a fresh temporary folder. The order of the members matters:
// they are destroyed in reverse, so settings, which holds a pointer to the store, goes first and
// the folder is deleted last, after the store that lives in it.
struct SettingsBoxTest : ::testing::Test {
    QTemporaryDir folder;
    BoxStore store;
    Box *box = nullptr;
    Settings settings{&store};

    // The adapters are registered before the box is opened. A failed ASSERT here leaves box null,
    // and GoogleTest then skips the test body, so the tests can use the pointer without checking
    // it.
    void SetUp() override
    {
        store.initialise(folder.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        Result<Box *> opened = store.open(BoxNames::settings);
        ASSERT_TRUE(opened.ok());
        box = *opened;
    }
};

} // namespace

// The tests write straight to the box and read back through Settings. The reading goes
// interpolation mode, hardware decoding, buffer mode: the first value of a wrong kind ends it,
// what was read before is kept, and that setting and the later ones stay at their defaults. A
// missing key does not end it, as the buffer mode case shows by still reading hardware decoding.
TEST_F(SettingsBoxTest, TheThreeSettingsAreReadInOrderAndAWrongKindStopsTheReading)
{
    struct Case {
        const char *name;
        std::vector<std::pair<QString, BoxValue>> stored;
        // An expected value of {} means the defaults, which the other cases spell out as "off",
        // true and "normal".
        StreamEngineSettings expected;
    } cases[] = {
        {"nothing stored", {}, {}},
        {"all three", {{SettingsKeys::interpolationMode.name, "smooth"}, {SettingsKeys::enableHwdec.name, false},
                       {SettingsKeys::bufferMode.name, "large"}}, {"smooth", false, "large"}},
        // Hardware decoding stored as text: it and buffer_mode keep their defaults, the mode read before stays.
        {"hwdec as text", {{SettingsKeys::interpolationMode.name, "max"}, {SettingsKeys::enableHwdec.name, "false"},
                           {SettingsKeys::bufferMode.name, "large"}}, {"max", true, "normal"}},
        {"mode as a number", {{SettingsKeys::interpolationMode.name, 2}, {SettingsKeys::enableHwdec.name, false},
                              {SettingsKeys::bufferMode.name, "large"}}, {}},
        {"buffer mode as a flag", {{SettingsKeys::enableHwdec.name, false}, {SettingsKeys::bufferMode.name, true}},
         {"off", false, "normal"}},
        {"a stored null is a wrong kind", {{SettingsKeys::interpolationMode.name, nullptr}, {SettingsKeys::bufferMode.name, "large"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one box, so each starts by removing the three keys. Without this, the
        // number 2 stored by "mode as a number" would still be there in "buffer mode as a flag",
        // would end the reading at the first key and would leave hardware decoding at true instead
        // of the expected false.
        for (const QString &key : {SettingsKeys::interpolationMode.name, SettingsKeys::enableHwdec.name, SettingsKeys::bufferMode.name})
            (void)box->remove(key);
        for (const auto &[key, value] : c.stored)
            (void)box->put(key, value);
        EXPECT_EQ(readStreamEngineSettings(&settings), c.expected);
    }
    // A detached surface (no box) takes the defaults whatever is stored.
    EXPECT_EQ(readStreamEngineSettings(nullptr), StreamEngineSettings{});
}

// The stored number is used as it is. A value of another kind is not converted: the text "25"
// gives the default 10, as do a missing key and null settings.
TEST_F(SettingsBoxTest, StreamTimeoutComesFromTheSettingsWithTenAsDefault)
{
    EXPECT_EQ(readStreamTimeoutSeconds(&settings), 10);
    (void)box->put(SettingsKeys::streamTimeout.name, 25);
    EXPECT_EQ(readStreamTimeoutSeconds(&settings), 25);
    (void)box->put(SettingsKeys::streamTimeout.name, "25");
    EXPECT_EQ(readStreamTimeoutSeconds(&settings), 10);
    EXPECT_EQ(readStreamTimeoutSeconds(nullptr), 10);
}

// The URL is looked at first and the buffer mode second. A seekable address gets 128 << 20 bytes
// (134217728) in whatever mode is tried here. Other addresses get 64 << 20 (67108864) for "normal"
// and "small", and 256 << 20 for "large".
TEST(EngineOptions, BufferSizeFollowsSeekabilityThenBufferMode)
{
    struct Case {
        const char *url;
        const char *mode;
        qint64 bytes;
    } cases[] = {
        {"http://h/live/u/p/1.ts", "normal", 64 << 20},
        {"http://h/live/u/p/1.ts", "small", 64 << 20},
        {"http://h/live/u/p/1.ts", "large", 256 << 20},
        {"http://h/movie/u/p/1.mkv", "large", 128 << 20},
        {"http://h/series/u/p/1.mkv", "normal", 128 << 20},
        {"http://h/timeshift/u/p/60/2024-01-01:10-00/1.ts", "large", 128 << 20},
        {"http://h/MOVIE/u/p/1.mkv", "normal", 64 << 20}, // the test is case-sensitive
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // The answer of isSeekableStream is the first argument, so the film with "large" stays at
        // 128 << 20: the mode raises the size for streams that are not seekable.
        EXPECT_EQ(demuxerBufferBytes(isSeekableStream(c.url), c.mode), c.bytes);
    }
    // The engine takes its options as text, so 256 << 20 must come out as the decimal string
    // 268435456. The forward and the backward limit get the same number.
    EXPECT_EQ(valueOf(streamCreationOptions(LargeDemuxerBuffer), "demuxer-max-bytes"), "268435456");
    EXPECT_EQ(valueOf(streamCreationOptions(LargeDemuxerBuffer), "demuxer-max-back-bytes"), "268435456");
}

TEST(EngineOptions, WindowsPropertiesComeInTheirOrder)
{
    // A live stream with hardware decoding, no interpolation and no chosen audio device: nullopt
    // leaves the audio-device entry out of the list.
    const EngineSettings hwLive = streamProperties({"off", true, "normal"}, false, std::nullopt, EnginePlatform::Windows);
    // Comparing the full list makes an added, missing or moved property fail the test, which
    // single lookups by name would not notice.
    EXPECT_EQ(namesOf(hwLive),
              QStringList({"user-agent=ZUZI Dederari Doz", "network-timeout=20", "cache=yes", "cache-secs=10",
                           "cache-pause=no", "cache-pause-wait=2", "gpu-api=d3d11", "hwdec=d3d11va-copy",
                           "vd-lavc-dr=no", "framedrop=vo", "d3d11-output-format=nv12", "d3d11-flip=no",
                           "video-sync=audio", "interpolation=no", "audio-buffer=0.5", "demuxer-cache-wait=no",
                           "keep-open=no"}));

    // The opposite choices in one call. Software decoding drops vd-lavc-dr, "smooth" changes
    // video-sync and adds tscale and video-sync-max-video-change, the seekable flag adds the
    // seeking and read-ahead entries, and the audio device comes last. The "large" mode leaves no
    // trace, because the buffer sizes belong to the creation options.
    const EngineSettings swSmoothFilm =
        streamProperties({"smooth", false, "large"}, true, QStringLiteral("wasapi/{speakers}"), EnginePlatform::Windows);
    EXPECT_EQ(namesOf(swSmoothFilm),
              QStringList({"user-agent=ZUZI Dederari Doz", "network-timeout=20", "cache=yes", "cache-secs=10",
                           "cache-pause=no", "cache-pause-wait=2", "gpu-api=d3d11", "hwdec=no", "framedrop=vo",
                           "d3d11-output-format=nv12", "d3d11-flip=no", "video-sync=display-resample",
                           "interpolation=yes", "tscale=oversample", "video-sync-max-video-change=5",
                           "audio-buffer=0.5", "hr-seek=no", "force-seekable=yes", "demuxer-readahead-secs=20",
                           "demuxer-cache-wait=no", "keep-open=yes", "cache-on-disk=no",
                           "audio-device=wasapi/{speakers}"}));
}

TEST(EngineOptions, LinuxPropertiesSwapOnlyThePlatformOnes)
{
    const EngineSettings onLinux = streamProperties({"off", true, "normal"}, false, std::nullopt, EnginePlatform::Linux);
    EXPECT_EQ(valueOf(onLinux, "gpu-api"), "opengl");
    EXPECT_EQ(valueOf(onLinux, "hwdec"), "auto-copy-safe");
    EXPECT_EQ(valueOf(onLinux, "d3d11-output-format"), "<absent>");
    EXPECT_EQ(valueOf(onLinux, "d3d11-flip"), "<absent>");
    // The expected Linux list is derived from the Windows one: two entries are removed and two
    // values replaced. A property added for both platforms needs no change here, while one that
    // differs by platform fails until it is listed among these edits.
    QStringList onWindows = namesOf(streamProperties({"off", true, "normal"}, false, std::nullopt, EnginePlatform::Windows));
    onWindows.removeAll("d3d11-output-format=nv12");
    onWindows.removeAll("d3d11-flip=no");
    // replaceInStrings edits the text inside an entry and leaves the entry where it is, so the
    // final comparison still checks the order.
    onWindows.replaceInStrings("gpu-api=d3d11", "gpu-api=opengl");
    onWindows.replaceInStrings("hwdec=d3d11va-copy", "hwdec=auto-copy-safe");
    EXPECT_EQ(namesOf(onLinux), onWindows);
}

TEST(EngineOptions, InterpolationModes)
{
    // Mode text other than "smooth" and "max" is accepted without an error and acts like "off":
    // "basic" and "anything" both give audio sync and no tscale entry.
    for (const char *mode : {"off", "basic", "", "anything"}) {
        SCOPED_TRACE(mode);
        const EngineSettings p = streamProperties({mode, true, "normal"}, false, std::nullopt, EnginePlatform::Linux);
        EXPECT_EQ(valueOf(p, "video-sync"), "audio");
        EXPECT_EQ(valueOf(p, "interpolation"), "no");
        EXPECT_EQ(valueOf(p, "tscale"), "<absent>");
    }
    // "smooth" and "max" are two stored values with one effect, so their complete property lists
    // must be equal.
    EXPECT_EQ(streamProperties({"smooth", true, "normal"}, false, std::nullopt, EnginePlatform::Linux),
              streamProperties({"max", true, "normal"}, false, std::nullopt, EnginePlatform::Linux));
}

// The creation options turn the on-disk cache on, and the later properties can override it. For a
// live stream the entry is left out, so the "yes" from creation stands; a seekable stream sends
// "no" explicitly.
TEST(EngineOptions, LiveStreamsKeepTheOnDiskCacheOptionOfCreation)
{
    const EngineSettings created = streamCreationOptions(demuxerBufferBytes(false, "large"));
    EXPECT_EQ(valueOf(created, "cache-on-disk"), "yes");
    EXPECT_EQ(valueOf(created, "demuxer-max-bytes"), "268435456");
    const EngineSettings live = streamProperties({"off", true, "large"}, false, std::nullopt, EnginePlatform::Linux);
    EXPECT_EQ(valueOf(live, "cache-on-disk"), "<absent>");
    // The seekable flag comes from the address here, as a catch-up path must get the same
    // treatment as a film: keep-open=yes and cache-on-disk=no.
    const EngineSettings replay = streamProperties({"off", true, "large"}, isSeekableStream("http://h/timeshift/u/p/1.ts"),
                                                   std::nullopt, EnginePlatform::Linux);
    EXPECT_EQ(valueOf(replay, "hr-seek"), "no");
    EXPECT_EQ(valueOf(replay, "keep-open"), "yes");
    EXPECT_EQ(valueOf(replay, "cache-on-disk"), "no");
}

TEST(EngineOptions, EveryEngineRefusesDownloadersScriptsAndUncheckedCertificates)
{
    // The second argument is the certificate bundle, handed over unchanged as tls-ca-file.
    // Certificate checks are on for both platforms, with or without a bundle path.
    const EngineSettings onLinux = baseEngineOptions(EnginePlatform::Linux, "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_EQ(valueOf(onLinux, "ytdl"), "no");
    EXPECT_EQ(valueOf(onLinux, "load-scripts"), "no");
    EXPECT_EQ(valueOf(onLinux, "config"), "no");
    EXPECT_EQ(valueOf(onLinux, "tls-verify"), "yes");
    EXPECT_EQ(valueOf(onLinux, "tls-ca-file"), "/etc/ssl/certs/ca-certificates.crt");
    const EngineSettings onWindows = baseEngineOptions(EnginePlatform::Windows, {});
    EXPECT_EQ(valueOf(onWindows, "ytdl"), "no");
    EXPECT_EQ(valueOf(onWindows, "tls-verify"), "yes");
    EXPECT_EQ(valueOf(onWindows, "tls-ca-file"), "<absent>");
    EXPECT_EQ(valueOf(onWindows, "cache-dir"), "<absent>");
    // cache-dir appears when a folder is passed as the third argument; the call above, without it,
    // leaves the entry out.
    EXPECT_EQ(valueOf(baseEngineOptions(EnginePlatform::Windows, {}, "C:\\Temp"), "cache-dir"), "C:\\Temp");

    // The existence check is passed in as a function, so the search can be tested without
    // depending on the files of the machine. This one accepts a single path, which must therefore
    // be among those tried.
    auto fedora = [](const QString &p) { return p == QLatin1String("/etc/pki/tls/certs/ca-bundle.crt"); };
    EXPECT_EQ(systemCaBundle(EnginePlatform::Linux, fedora), "/etc/pki/tls/certs/ca-bundle.crt");
    EXPECT_EQ(systemCaBundle(EnginePlatform::Linux, [](const QString &) { return false; }), "");
    EXPECT_EQ(systemCaBundle(EnginePlatform::Windows, [](const QString &) { return true; }), "");
}

TEST(EngineOptions, OnlyLocalStreamsMayOpenFiles)
{
    // The two results differ in one word: "file" joins the whitelist when the argument is true.
    // The square brackets keep the commas between protocols from being read as separators between
    // the options around them.
    EXPECT_EQ(demuxerLavfOptions(false),
              "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
              "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]");
    EXPECT_EQ(demuxerLavfOptions(true),
              "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
              "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]");
    // The creation options of a stream carry the list without "file", so opening a local file
    // needs the other form.
    EXPECT_EQ(valueOf(streamCreationOptions(SmallDemuxerBuffer), "demuxer-lavf-o"), demuxerLavfOptions(false));
}

// Linux goes back and forth between "auto-copy-safe" and "no". Windows does not return to its
// starting value: "d3d11va-copy" becomes "no", and the next switch gives "auto".
TEST(EngineOptions, DecoderSwitchAlternates)
{
    EXPECT_EQ(toggledHwdec("d3d11va-copy", EnginePlatform::Windows), "no");
    EXPECT_EQ(toggledHwdec("no", EnginePlatform::Windows), "auto");
    EXPECT_EQ(toggledHwdec(toggledHwdec("d3d11va-copy", EnginePlatform::Windows), EnginePlatform::Windows), "auto");
    EXPECT_EQ(toggledHwdec("auto-copy-safe", EnginePlatform::Linux), "no");
    EXPECT_EQ(toggledHwdec("no", EnginePlatform::Linux), "auto-copy-safe");
}

// "nostreams" needs all three conditions: live, not opened at a position, and not recording.
// Changing one of them, for example live with recording on, already gives "auto".
TEST(EngineOptions, OnlyAPlainLiveOpenSkipsTheFullTrackReading)
{
    struct Case {
        bool live, atPosition, recording;
        const char *probe;
    };
    const Case cases[] = {
        {true, false, false, "nostreams"},
        {false, false, false, "auto"}, // films, episodes, catch-up
        {true, true, false, "auto"},
        {true, false, true, "auto"},
        {false, true, true, "auto"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(streamInfoProbe(c.live, c.atPosition, c.recording), c.probe)
            << c.live << c.atPosition << c.recording;
}
