// The intro's sound through the engine layer's audio-only player and a real libmpv (no sound
// card: the null audio output, which still plays in real time).
#include "features/intro/introsound.h"
#include "features/intro/introsoundfile.h"
#include "features/intro/introsynth.h"

#include "playback/engine/enginehandle.h"
#include "playback/engine/engineoptions.h"
#include "support/waitfor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

QByteArray introBytes()
{
    const std::vector<std::uint8_t> wav = intro::renderIntroSound();
    return QByteArray(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
}

struct EngineIntroSound : ::testing::Test {
    void SetUp() override { setExtraEngineOptions({{QStringLiteral("ao"), QStringLiteral("null")}}); }
    void TearDown() override { setExtraEngineOptions({}); }
};

} // namespace

TEST_F(EngineIntroSound, PlaysTheIntroFileFromAnAwkwardFolder)
{
    QTemporaryDir root;
    // The URL must survive every character a user name may hold.
    const QString folder = root.filePath(QStringLiteral("Zoë #1 100% ?x/kelm_pro"));
    const int before = EngineHandle::liveCount();
    // The process-wide player: the engine layer's.
    IntroSound sound({}, folder);
    const Result<void> played = sound.tryPlayIntroSound(introBytes());
    ASSERT_TRUE(played) << played.errorMessage().toStdString();
    ASSERT_NE(sound.player(), nullptr);

    // The engine opened our file: its length, and playback under way at volume 80.
    std::optional<IntroSoundPlayer::State> state;
    ASSERT_TRUE(waitFor([&] {
        state = sound.player()->state();
        return state && state->position > 0.2 && state->duration > 0;
    }, 20s)) << "the engine did not play the file";
    EXPECT_NEAR(state->duration, 7.5, 0.01);
    EXPECT_DOUBLE_EQ(state->volume, 80);
    EXPECT_LT(state->position, 7.5);
    EXPECT_GT(EngineHandle::liveCount(), before) << "a core of the engine layer plays it";

    sound.disposePlayerSafely();
    EXPECT_EQ(sound.player(), nullptr);
    EXPECT_TRUE(waitFor([&] { return EngineHandle::liveCount() <= before; }, 20s)) << "its core ends";
}

TEST_F(EngineIntroSound, OnlyLocalFilesAndNothingAfterDisposal)
{
    Result<std::unique_ptr<IntroSoundPlayer>> made = createEngineIntroSoundPlayer();
    ASSERT_TRUE(made) << made.errorMessage().toStdString();
    IntroSoundPlayer &player = **made;
    EXPECT_FALSE(player.play(QUrl("http://127.0.0.1:9/intro_ultimate.wav"), 80));
    EXPECT_FALSE(player.play(QUrl("data:audio/wav;base64,UklGRg=="), 80));
    EXPECT_FALSE(player.state()) << "nothing was opened";

    QTemporaryDir root;
    const Result<QString> path = writeIntroSoundFile(root.path(), introBytes());
    ASSERT_TRUE(path);
    ASSERT_TRUE(player.play(QUrl::fromLocalFile(*path), 80));
    ASSERT_TRUE(waitFor([&] { return player.state().has_value(); }, 20s));
    player.stop();
    EXPECT_TRUE(waitFor([&] { return !player.state().has_value(); }, 20s)) << "stop ends playback";

    player.dispose();
    EXPECT_FALSE(player.play(QUrl::fromLocalFile(*path), 80));
    EXPECT_FALSE(player.state());
    player.dispose(); // again: nothing more happens
}
