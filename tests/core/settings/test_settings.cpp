/*
 * Checks how settings are read, written and published over a real BoxStore: typed keys through
 * Settings, the shared SettingsState through its notifier, and the option groups, theme and QML
 * bindings built on them. A change takes one of two paths: the notifier's setters update the box
 * and the state together, while other writes reach the box alone. The state is read from the box
 * when its provider is created, so a write made past the notifier shows there only after
 * container.refresh(). Tests therefore prepare the box first, then ask the container, and compare
 * both sides afterwards.
 */
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/recordadapters.h"
#include "core/settings/generalsettings.h"
#include "core/settings/playersettings.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/theme/accentcolor.h"
#include "core/theme/themecontroller.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <array>

#include <gtest/gtest.h>

// The Kelm.Core plugin is imported once for this test program (test_textsqml.cpp).

using namespace kelm;
namespace K = kelm::SettingsKeys;

namespace {

// The real box store in a temporary folder: the one seam every settings test uses.
struct SettingsTest : ::testing::Test {
    // Declared first so that it is destroyed last, after the store has let go of its files. The
    // settings and the container, which point to the store, are destroyed before it.
    QTemporaryDir folder;
    BoxStore store;
    StateContainer container;
    // Owned by the store. It is null until SetUp() has opened the box, and reopen() replaces it.
    Box *box = nullptr;
    // Works on the store without the container, so a test can compare what is stored with what a
    // notifier holds.
    Settings settings{&store};

    // The store needs its folder before a box can be opened, and the container gets the store
    // last, so no provider can be created over a half-prepared one. A fatal failure here keeps the
    // test body from running.
    void SetUp() override
    {
        store.initialise(folder.path());
        ASSERT_TRUE(registerRecordAdapters(store).ok());
        Result<Box *> opened = store.open(BoxNames::settings);
        ASSERT_TRUE(opened.ok()) << opened.errorMessage().toStdString();
        box = *opened;
        container.setBoxStore(&store);
    }

    // A value put behind the descriptors' back, as a restored backup or an older version may.
    void putRaw(const QString &key, BoxValue value) { (void)box->put(key, std::move(value)); }

    // Only the box is closed and opened again. The container stays, so a notifier created earlier
    // would keep its state, unlike after a real restart.
    void reopen()
    {
        ASSERT_TRUE(box->close().ok());
        box = *store.open(BoxNames::settings);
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
    // The optionals are tested for holding a value, not for being nonzero, so even a stored 0
    // would fail here.
    EXPECT_FALSE(s.pipX || s.pipY || s.pipW || s.pipH);
}

TEST_F(SettingsTest, LoadsStoredValuesOfTheRightKind)
{
    (void)settings.write(K::streamTimeout, 25);
    (void)settings.write(K::epgOpacity, 0.5);
    (void)settings.write(K::autoLaunch, false);
    (void)settings.write(K::m3uUrl, "http://example.test/list.m3u");
    (void)settings.write(K::pipX, 12.5);
    (void)settings.write(K::lastChannelId, "acc_42");
    // This first get() creates the notifier, which reads the box at that moment. The writes above
    // have to come before it.
    const SettingsState &s = container.get(settingsProvider).value();
    EXPECT_EQ(s.streamTimeout, 25);
    EXPECT_DOUBLE_EQ(s.epgOpacity, 0.5);
    EXPECT_FALSE(s.autoLaunch);
    EXPECT_EQ(s.m3uUrl, "http://example.test/list.m3u");
    EXPECT_EQ(s.pipX, 12.5);
    // Each pip value is read by itself: storing only pipX leaves the others without a value.
    EXPECT_FALSE(s.pipY.has_value());
    EXPECT_EQ(s.lastChannelId, "acc_42");
}

TEST_F(SettingsTest, ValueOfAnotherKindFailsTheProviderForEveryReader)
{
    // A real under an integer key. One value of the wrong kind makes the whole state fail, instead
    // of being rounded to 12 or replaced by the default.
    putRaw(K::streamTimeout.name, 12.5);
    EXPECT_FALSE(container.read(settingsProvider).ok());
    // Asked twice because a later reader must get the failure too, not a notifier left over from
    // the first attempt.
    EXPECT_FALSE(container.read(settingsProvider).ok());
    (void)settings.write(K::streamTimeout, 12);
    // Drops the failed result, so the next read creates the notifier again, now from the integer
    // 12.
    container.refresh(settingsProvider);
    EXPECT_TRUE(container.read(settingsProvider).ok());
}

TEST_F(SettingsTest, MissingSettingsBoxFailsTheProvider)
{
    // Closed before anything has asked for the provider, so its creation is what meets the missing
    // box.
    ASSERT_TRUE(box->close().ok());
    Result<SettingsNotifier *> n = container.read(settingsProvider);
    EXPECT_FALSE(n.ok());
}

TEST_F(SettingsTest, StrictAndLenientKeysTakeAValueOfAnotherKindDifferently)
{
    struct Case {
        const char *name;
        QString key;
        BoxValue stored;
        // Closures, because each key has its own value type and one table has to hold them all.
        // They run only after the raw value has been put.
        std::function<bool()> readOk;
        bool expectReadOk;
        std::function<bool()> valueIsDefault; // value() never fails: the default on any failure
    };
    // A strict key fails the read and leaves value() to give the default: 3.0 under
    // controlsHideDelay yields 5, not 3. A lenient key reads successfully as its default: 3 under
    // appLanguage yields "fr". Even the harmless-looking integer 1 is refused by the strict real
    // epgOpacity. Null is accepted by the strict optional real, where it means no value.
    const Case cases[] = {
        {"strict integer holding a real", K::controlsHideDelay.name, 3.0,
         [&] { return settings.read(K::controlsHideDelay).ok(); }, false,
         [&] { return settings.value(K::controlsHideDelay) == 5; }},
        {"strict real holding an integer", K::epgOpacity.name, 1, [&] { return settings.read(K::epgOpacity).ok(); },
         false, [&] { return settings.value(K::epgOpacity) == 0.95; }},
        {"strict text holding null", K::replayFormat.name, BoxValue(),
         [&] { return settings.read(K::replayFormat).ok(); }, false,
         [&] { return settings.value(K::replayFormat) == "ts"; }},
        {"strict PIN holding a number", K::parentalPin.name, 4826, [&] { return settings.read(K::parentalPin).ok(); },
         false, [&] { return settings.value(K::parentalPin).isEmpty(); }},
        {"strict optional real holding null reads as none", K::pipW.name, BoxValue(),
         [&] { return settings.read(K::pipW).ok(); }, true, [&] { return !settings.read(K::pipW).value(); }},
        {"lenient text holding a number", K::appLanguage.name, 3, [&] { return settings.read(K::appLanguage).ok(); },
         true, [&] { return settings.read(K::appLanguage).value() == "fr"; }},
        {"lenient colour holding a text", K::accentColor.name, "blue",
         [&] { return settings.read(K::accentColor).ok(); }, true,
         [&] { return !settings.read(K::accentColor).value(); }},
        {"lenient text list holding a list with a number", K::hiddenChannelIds.name, BoxValue::List{"a", 1},
         [&] { return settings.read(K::hiddenChannelIds).ok(); }, true,
         [&] { return settings.read(K::hiddenChannelIds).value().isEmpty(); }},
        {"lenient job list holding a text", K::downloadsList.name, "[]",
         [&] { return settings.read(K::downloadsList).ok(); }, true,
         [&] { return !settings.read(K::downloadsList).value(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has a key of its own, so values left behind by earlier rows do not disturb
        // later ones.
        putRaw(c.key, c.stored);
        EXPECT_EQ(c.readOk(), c.expectReadOk);
        EXPECT_TRUE(c.valueIsDefault());
    }
    // A lenient real takes a whole number as it is.
    putRaw(K::imagesCacheMb.name, 300);
    // The descriptor is built here to make the lenient mode explicit. The integer 300 reads as
    // 300.0, whereas a strict real refuses any integer.
    EXPECT_EQ(settings.read(Setting<double>{K::imagesCacheMb.name, 200.0, SettingRead::Lenient}).value(), 300.0);
    // A list of values that are all texts (as a restored backup holds it) is a text list.
    putRaw(K::lockedGroups.name, BoxValue::List{"Adultes", "Sport"});
    // The conversion takes all or nothing: the list with a number in the table above read as
    // empty, without keeping its one text.
    EXPECT_EQ(settings.read(K::lockedGroups).value(), (QStringList{"Adultes", "Sport"}));
}

TEST_F(SettingsTest, WritesKeepTheStoredKindsAcrossARestart)
{
    (void)settings.write(K::streamTimeout, 15);
    (void)settings.write(K::epgOpacity, 1.0); // a whole number, still stored as a real
    (void)settings.write(K::lockedGroups, QStringList{"Adultes"});
    (void)settings.write(K::accentColor, qint64(0xFFD4AF37)); // beyond 2^31
    (void)settings.write(K::hiddenGroups.forProfile(QStringLiteral("p1")), QStringList{"Sport"});
    (void)settings.write(K::lastEpgUpdate, qint64(1) << 40);
    reopen();
    EXPECT_TRUE(box->get(K::streamTimeout.name).value().isInt());
    // If 1.0 were stored as the integer 1, the strict read of epgOpacity would fail on the next
    // start.
    EXPECT_TRUE(box->get(K::epgOpacity.name).value().isDouble());
    EXPECT_TRUE(box->get(K::lockedGroups.name).value().as<QStringList>()) << "written as a text list";
    EXPECT_EQ(settings.read(K::accentColor).value(), std::optional<qint64>(0xFFD4AF37));
    // This value has only bit 40 set, so a cut to 32 bits anywhere on the way would turn it into
    // 0.
    EXPECT_EQ(settings.read(K::lastEpgUpdate).value(), qint64(1) << 40);
    EXPECT_EQ(settings.read(K::hiddenGroups.forProfile(QStringLiteral("p1"))).value(), QStringList{"Sport"});
    // No profile means the key ending in "default", not the lists of all profiles, so what was
    // written for p1 does not show here.
    EXPECT_TRUE(settings.read(K::hiddenGroups.forProfile(std::nullopt)).value().isEmpty());
    // Existing lists are stored under these exact names. Another suffix would leave them in the
    // box but unfound.
    EXPECT_EQ(K::hiddenGroups.forProfile(std::nullopt).name, "hidden_groups_default");
    EXPECT_EQ(K::groupOrder.forProfile(QStringLiteral("p1")).name, "group_order_p1");

    ASSERT_TRUE(settings.remove(K::streamTimeout).result().ok());
    EXPECT_FALSE(settings.contains(K::streamTimeout).value());
    // An absent key is no failure, even for a strict one: the read succeeds with the default, 10.
    EXPECT_EQ(settings.read(K::streamTimeout).value(), 10);
}

TEST_F(SettingsTest, WithoutAnOpenSettingsBoxReadsFailAndValueGivesTheDefault)
{
    (void)settings.write(K::appLanguage, "ar");
    ASSERT_TRUE(box->close().ok());
    EXPECT_FALSE(settings.read(K::appLanguage).ok());
    // "ar" was stored before the box closed, so "fr" shows that value() falls back to the default
    // and not to a remembered value.
    EXPECT_EQ(settings.value(K::appLanguage), "fr");
    EXPECT_FALSE(settings.write(K::appLanguage, "en").result().ok()) << "a failed write is reported, never a success";
    // A null store gives a failed result instead of being dereferenced.
    EXPECT_FALSE(Settings(nullptr).read(K::appLanguage).ok());
}

TEST_F(SettingsTest, SetterWritesTheKeyThenPublishesACopy)
{
    (void)settings.write(K::pipW, 300.0);
    // Created after pipW was written, so the state carries a value that differs from its default
    // and a setter that rebuilt the state from defaults would be noticed.
    SettingsNotifier &n = container.get(settingsProvider);
    QSignalSpy changed(&n, &StateHolderBase::changed);
    const auto before = n.snapshot();

    double storedWhenNotified = 0;
    // Runs inside the setter, at the moment of the notification. If the state were published
    // before the box was written, this would catch the old 0.95.
    QObject::connect(&n, &StateHolderBase::changed, [&] { storedWhenNotified = settings.value(K::epgOpacity); });
    n.setEpgOpacity(0.5);
    // The box answers at once, before its write reached the file.
    EXPECT_DOUBLE_EQ(settings.read(K::epgOpacity).value(), 0.5);
    EXPECT_DOUBLE_EQ(storedWhenNotified, 0.5) << "watchers see the box agree with the state";
    EXPECT_DOUBLE_EQ(n.value().epgOpacity, 0.5);
    // One setter call gives one notification, although both the box and the state have changed.
    EXPECT_EQ(changed.count(), 1);

    n.setStreamTimeout(15);
    EXPECT_EQ(settings.read(K::streamTimeout).value(), 15);
    n.setReplayFormat("m3u8");
    n.setInterpolationMode("smooth");
    // Starts from the earlier snapshot and changes just the four fields that were set, so the
    // comparison covers all the others as well.
    SettingsState expected = *before;
    expected.epgOpacity = 0.5;
    expected.streamTimeout = 15;
    expected.replayFormat = "m3u8";
    expected.interpolationMode = "smooth";
    EXPECT_EQ(n.value(), expected) << "every other field, the pip ones included, is kept";
    EXPECT_EQ(n.value().pipW, 300.0);
    EXPECT_DOUBLE_EQ(before->epgOpacity, 0.95) << "a published state never changes";
}

TEST_F(SettingsTest, OtherKeysChangeOnlyInTheBoxUntilTheProviderIsCreatedAgain)
{
    SettingsNotifier &n = container.get(settingsProvider);
    (void)settings.write(K::m3uUrl, "http://new.test/x.m3u");
    EXPECT_EQ(n.value().m3uUrl, "");
    // The provider is asked again afterwards instead of going on with n, since the refresh
    // replaces the holder.
    container.refresh(settingsProvider);
    EXPECT_EQ(container.get(settingsProvider).value().m3uUrl, "http://new.test/x.m3u");
}

TEST_F(SettingsTest, GroupsReadWriteThroughTheKeysAndFollowEveryWriter)
{
    GeneralSettings general(&container);
    PlayerSettings player(&container);
    QSignalSpy changed(&general, &SettingsGroup::changed);
    EXPECT_TRUE(general.autoLaunch());
    EXPECT_EQ(general.recordingFormat(), "MP4");
    EXPECT_EQ(player.interpolationIndex(), 0) << "OFF, what the engine uses while the key is absent";

    general.setAutoLaunch(false);
    EXPECT_FALSE(settings.read(K::autoLaunch).value());
    EXPECT_EQ(changed.count(), 1);

    // Changes made elsewhere (a state holder, a restore) reach the bindings too.
    QSignalSpy playerChanged(&player, &SettingsGroup::changed);
    container.get(settingsProvider).setInterpolationMode("max");
    // The group shows a position in its list, while the box holds a word: "off" is 0, "smooth" is
    // 2 and "max" is 3.
    EXPECT_EQ(player.interpolationIndex(), 3);
    // A lower bound, because this change touches both the box and the state, and either may notify
    // the group.
    EXPECT_GE(playerChanged.count(), 1);
    ASSERT_TRUE(settings.remove(K::autoLaunch).result().ok());
    // Removing the key brings back the default, true, and the binding has to hear of that just as
    // it does of a write.
    EXPECT_TRUE(general.autoLaunch());
    EXPECT_GE(changed.count(), 2);

    // Without a container every setting shows its default and nothing is stored.
    GeneralSettings detached(nullptr);
    EXPECT_EQ(detached.streamTimeout(), 10);
    EXPECT_EQ(detached.sidebarAutohideIndex(), 3);
    detached.setAutoLaunch(false);
    // The key was removed above, so a false that leaked out of the detached group would show here.
    EXPECT_TRUE(settings.read(K::autoLaunch).value());
}

// The settings of SettingsState change through its holder: the box and the state agree when
// the setter returns, and the last notification a binding gets already shows the new value.
// The others change in the box alone.
TEST_F(SettingsTest, GroupsKeepTheSettingsStateInStep)
{
    GeneralSettings general(&container);
    PlayerSettings player(&container);
    SettingsNotifier &state = container.get(settingsProvider);
    int timeoutSeenLast = 0;
    // Keeps just the last value seen, since one setter may notify more than once and a binding
    // ends up with the last. The start value 0 is neither the default 10 nor the new 15.
    QObject::connect(&general, &SettingsGroup::changed, [&] { timeoutSeenLast = general.streamTimeout(); });

    general.setStreamTimeout(15);
    EXPECT_EQ(state.value().streamTimeout, 15);
    EXPECT_EQ(settings.read(K::streamTimeout).value(), 15);
    EXPECT_EQ(timeoutSeenLast, 15);
    player.setEpgOpacity(0.5);
    EXPECT_DOUBLE_EQ(state.value().epgOpacity, 0.5);
    EXPECT_DOUBLE_EQ(settings.read(K::epgOpacity).value(), 0.5);
    EXPECT_EQ(player.epgOpacityText(), "50%");
    player.chooseReplayFormat(1);
    EXPECT_EQ(state.value().replayFormat, "m3u8");
    EXPECT_EQ(settings.read(K::replayFormat).value(), "m3u8");
    EXPECT_EQ(player.replayFormatIndex(), 1);
    player.chooseInterpolation(2);
    EXPECT_EQ(state.value().interpolationMode, "smooth");
    EXPECT_EQ(settings.read(K::interpolationMode).value(), "smooth");

    // Has to be a copy: a reference to the live state would be equal to it whatever happened in
    // between.
    const SettingsState before = state.value();
    player.chooseControlsHide(4);
    player.setEnableHwdec(false);
    player.chooseBufferMode(2);
    general.chooseSidebarAutohide(6);
    general.chooseRecordingFormat(1);
    // Choosers take a position, not a value: 4 in the hide delays stores 999999, and 6 in the
    // sidebar delays stores -1. The index getters below have to find the way back from those
    // numbers.
    EXPECT_EQ(settings.read(K::controlsHideDelay).value(), 999999);
    EXPECT_FALSE(settings.read(K::enableHwdec).value());
    EXPECT_EQ(settings.read(K::bufferMode).value(), "large");
    EXPECT_EQ(settings.read(K::sidebarAutohideDelay).value(), -1);
    EXPECT_EQ(settings.read(K::recordingFormat).value(), "MKV");
    EXPECT_EQ(state.value(), before) << "the state keeps the hide delay it read at start";
    EXPECT_EQ((std::array{player.controlsHideIndex(), player.bufferModeIndex(), general.sidebarAutohideIndex(),
                          general.recordingFormatIndex()}),
              (std::array{4, 2, 6, 1}));

    // An entry outside the list stores nothing.
    player.chooseBufferMode(3);
    // -1 is what a Qt list reports when nothing is selected. The other two calls go one past the
    // end: buffer mode accepts 2 but not 3, replay format 1 but not 2.
    general.chooseRecordingFormat(-1);
    player.chooseReplayFormat(2);
    EXPECT_EQ(settings.read(K::bufferMode).value(), "large");
    EXPECT_EQ(settings.read(K::recordingFormat).value(), "MKV");
    EXPECT_EQ(state.value().replayFormat, "m3u8");

    general.chooseLanguage(1);
    // The language has a holder of its own, which must agree with the stored key just as the
    // settings state does.
    EXPECT_EQ(container.get(languageProvider).value(), "en");
    EXPECT_EQ(settings.read(K::appLanguage).value(), "en");
    EXPECT_EQ(general.languageIndex(), 1);
}

// A state that cannot be made (a real number under stream_timeout, from foreign data) shows
// the defaults and stores nothing over the damaged value; a new holder is picked up.
TEST_F(SettingsTest, GroupsOverADamagedStateShowDefaultsAndFollowItsRepair)
{
    putRaw(K::streamTimeout.name, 2.5);
    GeneralSettings general(&container);
    ASSERT_FALSE(container.read(settingsProvider).ok());
    EXPECT_EQ(general.streamTimeout(), 10);
    // This setting is changed through the state's holder. As none could be created, the call has
    // no effect, and the next line finds 2.5 still in the box.
    general.setStreamTimeout(12);
    EXPECT_DOUBLE_EQ(box->get(K::streamTimeout.name).value().toDouble(), 2.5);

    QSignalSpy changed(&general, &SettingsGroup::changed);
    putRaw(K::streamTimeout.name, qint64(7));
    // The group was made while no holder existed, so it must notice the new one and notify its
    // bindings, not merely return 7 when asked.
    container.refresh(settingsProvider);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(general.streamTimeout(), 7);
}

TEST_F(SettingsTest, AccentColourFallsBackToBlueAndIsStoredAsArgb)
{
    EXPECT_EQ(readAccentColor(container).rgba(), 0xFF1E90FFu);
    putRaw(K::accentColor.name, "red");
    EXPECT_EQ(readAccentColor(container).rgba(), 0xFF1E90FFu) << "not an integer";

    setAccentColor(container, QColor::fromRgba(0xFFFF8C00));
    // With its alpha byte of 0xFF the colour exceeds 2^31. Kept in 64 bits it stays positive,
    // where a signed 32-bit integer would make it negative.
    EXPECT_EQ(box->get(K::accentColor.name).value().toInt(), qint64(0xFFFF8C00));
    EXPECT_EQ(container.get(accentColorProvider).value().rgba(), 0xFFFF8C00u);
    EXPECT_EQ(readAccentColor(container).rgba(), 0xFFFF8C00u);

    StateContainer withoutBoxes;
    // This container was never given a box store, and the colour still falls back instead of
    // failing.
    EXPECT_EQ(readAccentColor(withoutBoxes).rgba(), 0xFF1E90FFu);
}

TEST_F(SettingsTest, ThemeAnimatesToANewAccentOver200ms)
{
    ThemeController theme(&container);
    EXPECT_EQ(theme.accent().rgba(), 0xFF1E90FFu);
    setAccentColor(container, QColor::fromRgba(0xFF00C853));
    // The target jumps to the new colour at once, while accent() moves towards it.
    EXPECT_EQ(theme.targetAccent().rgba(), 0xFF00C853u);
    // No event loop has run since the change, so the animation cannot have reached its end yet.
    EXPECT_NE(theme.accent().rgba(), 0xFF00C853u) << "the change is animated, not instant";
    // Created after the change, so it counts just the steps of the animation.
    QSignalSpy changed(&theme, &ThemeController::themeChanged);
    // Waiting this way runs the event loop, which the animation needs to advance. 1000 ms is only
    // an upper limit and leaves slow machines room beyond the 200 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.accent().rgba() == 0xFF00C853u; }, 1000));
    // More than one notification means there were colours in between, not a single late jump.
    EXPECT_GT(changed.count(), 1);
}

TEST_F(SettingsTest, QmlBindingsFollowTheBoxAndWriteThroughTheDescriptors)
{
    // The singletons find the box store through the process's state container.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The functions assign to the singletons and not to the properties of this object, because
    // assigning to a bound property in QML removes its binding.
    component.setData(R"qml(
import QtQml
import Kelm.Core
QtObject {
    property bool autoLaunch: GeneralSettings.autoLaunch
    property string format: GeneralSettings.recordingFormat
    property int timeout: GeneralSettings.streamTimeout
    property bool hwdec: PlayerSettings.enableHwdec
    function chooseFormat(index) { GeneralSettings.chooseRecordingFormat(index) }
    function setTimeout(seconds) { GeneralSettings.streamTimeout = seconds }
    function setHwdec(on) { PlayerSettings.enableHwdec = on }
}
)qml",
                      QUrl(QStringLiteral("qrc:/settings_test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The caller owns the created object. It is declared after the engine and is therefore
    // destroyed before it.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->property("format").toString(), "MP4");

    (void)settings.write(K::autoLaunch, false);
    EXPECT_FALSE(root->property("autoLaunch").toBool()) << "the binding follows a write made in C++";
    // Untyped parameters of a QML function are passed as QVariant. With another argument type no
    // method would match and the call would do nothing, which the checks after it would reveal.
    QMetaObject::invokeMethod(root.get(), "chooseFormat", Q_ARG(QVariant, QVariant(1)));
    EXPECT_EQ(settings.read(K::recordingFormat).value(), "MKV");
    EXPECT_EQ(root->property("format").toString(), "MKV");
    QMetaObject::invokeMethod(root.get(), "setTimeout", Q_ARG(QVariant, QVariant(12)));
    // The timeout belongs to the shared state, so a write from QML has to reach the notifier and
    // not just the box.
    EXPECT_EQ(container.get(settingsProvider).value().streamTimeout, 12);
    EXPECT_EQ(root->property("timeout").toInt(), 12);
    QMetaObject::invokeMethod(root.get(), "setHwdec", Q_ARG(QVariant, QVariant(false)));
    EXPECT_FALSE(settings.read(K::enableHwdec).value());
    EXPECT_FALSE(root->property("hwdec").toBool());
}
