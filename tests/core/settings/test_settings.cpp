#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"
#include "core/theme/accentcolor.h"
#include "core/theme/themecontroller.h"

#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

struct SettingsTest : ::testing::Test {
    QTemporaryDir folder;
    BoxStore store;
    StateContainer container;
    Box *settings = nullptr;

    void SetUp() override
    {
        store.initialise(folder.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        Result<Box *> box = store.open(BoxNames::settings);
        ASSERT_TRUE(box.ok()) << box.errorMessage().toStdString();
        settings = *box;
        container.setBoxStore(&store);
    }
};

} // namespace

TEST_F(SettingsTest, EmptyBoxGivesTheDefaults)
{
    SettingsNotifier &n = container.get(settingsProvider);
    const SettingsState &s = n.value();
    EXPECT_EQ(s.streamTimeout, 10);
    EXPECT_EQ(s.replayFormat, "ts");
    EXPECT_EQ(s.interpolationMode, "off");
    EXPECT_EQ(s.controlsHideDelay, 5);
    EXPECT_DOUBLE_EQ(s.epgOpacity, 0.95);
    EXPECT_TRUE(s.autoLaunch);
    EXPECT_DOUBLE_EQ(s.imagesCacheMb, 200.0);
    EXPECT_TRUE(s.lastChannelId.isEmpty() && s.m3uUrl.isEmpty() && s.epgUrl.isEmpty());
    EXPECT_TRUE(s.localMediaPath.isEmpty() && s.recordingPath.isEmpty());
    EXPECT_FALSE(s.pipX || s.pipY || s.pipW || s.pipH);
}

TEST_F(SettingsTest, LoadsStoredValuesOfTheRightKind)
{
    (void)settings->put(SettingsKeys::streamTimeout, 25);
    (void)settings->put(SettingsKeys::epgOpacity, 0.5);
    (void)settings->put(SettingsKeys::autoLaunch, false);
    (void)settings->put(SettingsKeys::m3uUrl, "http://example.test/list.m3u");
    (void)settings->put(SettingsKeys::pipX, 12.5);
    const SettingsState &s = container.get(settingsProvider).value();
    EXPECT_EQ(s.streamTimeout, 25);
    EXPECT_DOUBLE_EQ(s.epgOpacity, 0.5);
    EXPECT_FALSE(s.autoLaunch);
    EXPECT_EQ(s.m3uUrl, "http://example.test/list.m3u");
    EXPECT_EQ(s.pipX, 12.5);
    EXPECT_FALSE(s.pipY.has_value());
}

TEST_F(SettingsTest, ValueOfAnotherKindFailsTheProviderForEveryReader)
{
    (void)settings->put(SettingsKeys::streamTimeout, 12.5);
    EXPECT_FALSE(container.read(settingsProvider).ok());
    EXPECT_FALSE(container.read(settingsProvider).ok());
    (void)settings->put(SettingsKeys::streamTimeout, 12);
    container.refresh(settingsProvider);
    EXPECT_TRUE(container.read(settingsProvider).ok());
}

TEST_F(SettingsTest, MissingSettingsBoxFailsTheProvider)
{
    ASSERT_TRUE(settings->close().ok());
    Result<SettingsNotifier *> n = container.read(settingsProvider);
    EXPECT_FALSE(n.ok());
}

TEST_F(SettingsTest, SetterWritesTheKeyThenPublishesACopy)
{
    SettingsNotifier &n = container.get(settingsProvider);
    (void)settings->put(SettingsKeys::pipW, 300.0);
    container.refresh(settingsProvider);
    SettingsNotifier &fresh = container.get(settingsProvider);
    QSignalSpy changed(&fresh, &StateHolderBase::changed);
    const auto before = fresh.snapshot();

    fresh.setEpgOpacity(0.5);
    // The box answers at once, before its write reached the file.
    EXPECT_DOUBLE_EQ(settings->get(SettingsKeys::epgOpacity).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(fresh.value().epgOpacity, 0.5);
    EXPECT_EQ(changed.count(), 1);

    fresh.setStreamTimeout(15);
    EXPECT_EQ(settings->get(SettingsKeys::streamTimeout).toInt(), 15);
    EXPECT_TRUE(settings->get(SettingsKeys::streamTimeout).isInt());
    fresh.setReplayFormat("m3u8");
    fresh.setInterpolationMode("smooth");
    SettingsState expected = *before;
    expected.epgOpacity = 0.5;
    expected.streamTimeout = 15;
    expected.replayFormat = "m3u8";
    expected.interpolationMode = "smooth";
    EXPECT_EQ(fresh.value(), expected) << "every other field, the pip ones included, is kept";
    EXPECT_DOUBLE_EQ(before->epgOpacity, 0.95) << "a published state never changes";
    (void)n;
}

TEST_F(SettingsTest, OtherKeysChangeOnlyInTheBoxUntilTheProviderIsCreatedAgain)
{
    SettingsNotifier &n = container.get(settingsProvider);
    (void)settings->put(SettingsKeys::m3uUrl, "http://new.test/x.m3u");
    EXPECT_EQ(n.value().m3uUrl, "");
    container.refresh(settingsProvider);
    EXPECT_EQ(container.get(settingsProvider).value().m3uUrl, "http://new.test/x.m3u");
}

TEST_F(SettingsTest, TypedReadersUseTheirDefaults)
{
    EXPECT_EQ(Settings::recordingFormat(*settings), "MP4");
    EXPECT_EQ(Settings::parentalPin(*settings), "4826");
    EXPECT_EQ(Settings::appLanguage(*settings), "fr");
    EXPECT_EQ(Settings::contentLang(*settings), "FR");
    EXPECT_EQ(Settings::sidebarAutohideDelay(*settings), 3);
    EXPECT_TRUE(Settings::enableHwdec(*settings));
    EXPECT_EQ(Settings::bufferMode(*settings), "normal");
    EXPECT_TRUE(Settings::lockedGroups(*settings).isEmpty());
    EXPECT_EQ(SettingsKeys::hiddenGroupsPrefix + SettingsKeys::profileKey(std::nullopt), "hidden_groups_default");
    (void)settings->put(SettingsKeys::lockedGroups, QStringList{"Adultes"});
    EXPECT_EQ(Settings::lockedGroups(*settings), QStringList{"Adultes"});
}

TEST_F(SettingsTest, AccentColourFallsBackToBlueAndIsStoredAsArgb)
{
    EXPECT_EQ(readAccentColor(container).rgba(), 0xFF1E90FFu);
    (void)settings->put(SettingsKeys::accentColor, "red");
    EXPECT_EQ(readAccentColor(container).rgba(), 0xFF1E90FFu) << "not an integer";

    setAccentColor(container, QColor::fromRgba(0xFFFF8C00));
    EXPECT_EQ(settings->get(SettingsKeys::accentColor).toInt(), qint64(0xFFFF8C00));
    EXPECT_EQ(container.get(accentColorProvider).value().rgba(), 0xFFFF8C00u);
    EXPECT_EQ(readAccentColor(container).rgba(), 0xFFFF8C00u);

    StateContainer withoutBoxes;
    EXPECT_EQ(readAccentColor(withoutBoxes).rgba(), 0xFF1E90FFu);
}

TEST_F(SettingsTest, ThemeAnimatesToANewAccentOver200ms)
{
    ThemeController theme(&container);
    EXPECT_EQ(theme.accent().rgba(), 0xFF1E90FFu);
    setAccentColor(container, QColor::fromRgba(0xFF00C853));
    EXPECT_EQ(theme.targetAccent().rgba(), 0xFF00C853u);
    EXPECT_NE(theme.accent().rgba(), 0xFF00C853u) << "the change is animated, not instant";
    QSignalSpy changed(&theme, &ThemeController::themeChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.accent().rgba() == 0xFF00C853u; }, 1000));
    EXPECT_GT(changed.count(), 1);
}
