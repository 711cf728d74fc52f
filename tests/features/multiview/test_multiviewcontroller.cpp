// The multi-view screen's rules without a window: who is heard and at what volume, the wheel,
// zapping round a slot's group, the picker's lists (a series' episodes among them), and the
// layout saved and restored.

#include "features/multiview/multiviewcontroller.h"
#include "features/multiview/profilecontent.h"
#include "playback/playertestsupport.h"

#include "core/profiles/activeprofile.h"
#include "core/profiles/profilesnotifier.h"
#include "core/profiles/profileid.h"
#include "catalogue/views/hiddenchannels.h"
#include "catalogue/views/hiddengroups.h"
#include "catalogue/views/localseries.h"
#include "support/fakextreamserver.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Makes the list entries most tests use. The name is the id in upper case, so picker lists show
// "FHD" for "fhd", and the address ends in the id, so a pop-out's arguments can be traced back to
// the item. A group of nullopt means the item has no group at all.
ContentItemPtr channel(const QString &id, std::optional<QString> group, const QString &type = QStringLiteral("live"))
{
    return makeContentItem(id, id.toUpper(), std::move(group), QStringLiteral("http://127.0.0.1:9/") + id,
                           std::nullopt, std::nullopt, ExtraMap{{QStringLiteral("type"), type}});
}

// The controller is not built in SetUp: a test first fills the catalogue, the delays or the stored
// layout, then calls open(), which restores from what it finds.
struct MultiViewTest : PlayerFixture {
    // Owned here so that a test can destroy it halfway with reset(), as when the screen goes, and
    // call open() again to see what was kept.
    std::unique_ptr<MultiViewController> multi;
    // What the loader gives for any account, after its delay.
    ContentList catalogue;
    // Keyed by account id. An account without an entry answers with no wait.
    QHash<QString, std::chrono::milliseconds> delays;
    // Account ids in the order their answers were given, not asked for: an id is added after its
    // delay, so a test can wait on this list to know that a slow answer has come.
    QStringList loaded;

    void SetUp() override
    {
        // The base comes first: the store and the container used below belong to it.
        PlayerFixture::SetUp();
        ASSERT_TRUE(store->open(BoxNames::profiles).ok());
        // This account is set as active without being added to the profiles list, so the picker
        // can name it as its source while its index in the list is -1.
        container->get(activeProfileProvider).setActive(std::make_shared<Profile>(QStringLiteral("active"), QStringLiteral("Compte")));
    }

    void TearDown() override
    {
        // The controller ends before the base takes down the fixture it was working with.
        multi.reset();
        PlayerFixture::TearDown();
    }
    MultiViewController &open()
    {
        // Assigning over a live controller would build the new one before destroying the old. The
        // tests that open a second time reset the pointer first, so the two never overlap.
        multi = std::make_unique<MultiViewController>();
        multi->setContentLoader([this](ProfilePtr profile) -> QCoro::Task<Result<ContentList>> {
            // Copied before the wait: a test that changes the catalogue meanwhile does not change
            // an answer already under way.
            const ContentList content = catalogue;
            const auto delay = delays.value(profile->id, std::chrono::milliseconds(0));
            // With no delay nothing is awaited and the coroutine runs straight to its result; with
            // one, the answer comes through the event loop, so the test has to spin to receive it.
            if (delay.count() > 0) {
                QCoro::Task<> waiting = QCoro::sleepFor(delay);
                co_await std::move(waiting);
            }
            loaded << profile->id;
            co_return content;
        });
        // Comes after the loader is set, and reads the layout at once, so whatever a test wants
        // restored must be in the settings before open().
        multi->restoreSlots();
        return *multi;
    }
    // Empty when the key is absent, which lets a test remove the key and then see whether anything
    // saved again.
    std::optional<BoxValue::List> stored() const { return settings().value(SettingsKeys::multiviewSlots); }
    // The saves of one event are written when it is over.
    void settle() { spinFor(50ms); }
};

// Each tile has two volumes: its own setting, and the one its session plays at. The session gets
// the setting while the slot is heard and 0 otherwise, so a silent slot still remembers its level.
TEST_F(MultiViewTest, TheFirstFilledSlotIsHeardAndOnlyHeardSlotsPlayAtTheirVolume)
{
    MultiViewController &m = open();
    // Slot 2 rather than slot 0, so the focus can be seen to follow the order of filling and not
    // the lowest index.
    m.assignSlot(2, channel("a", "News"), QStringLiteral("p1"), QStringLiteral("News"));
    EXPECT_EQ(m.audioFocusSlot(), 2) << "the first slot filled";
    m.assignSlot(0, channel("b", "News"), QStringLiteral("p1"), QStringLiteral("News"));
    EXPECT_EQ(m.audioFocusSlot(), 2) << "a second one leaves the focus";
    EXPECT_EQ(m.tile(2).session().volume(), 100);
    EXPECT_EQ(m.tile(0).session().volume(), 0);
    EXPECT_FALSE(m.tile(0).heard());

    // An own device makes a slot heard whatever the focus; "auto" is the default again.
    m.setSlotAudioDevice(0, QStringLiteral("alsa/front"));
    // The focus is still on slot 2 here, so the device alone makes slot 0 heard, at its own 100.
    EXPECT_TRUE(m.tile(0).heard());
    EXPECT_EQ(m.tile(0).session().volume(), 100);
    m.setSlotAudioDevice(0, QStringLiteral("auto"));
    EXPECT_FALSE(m.tile(0).hasAudioDevice());
    EXPECT_EQ(m.tile(0).session().volume(), 0);

    // Clearing the focused slot leaves the focus there; tapping an empty tile takes it.
    m.clearSlot(2);
    EXPECT_EQ(m.audioFocusSlot(), 2);
    EXPECT_EQ(m.tile(2).volume(), 100);
    m.setAudioFocusSlot(0);
    EXPECT_EQ(m.tile(0).session().volume(), 100);
    // Slot 3 is empty, yet it takes the focus, and slot 0 falls silent because it has no device of
    // its own to keep it heard.
    m.setAudioFocusSlot(3);
    EXPECT_EQ(m.audioFocusSlot(), 3);
    EXPECT_EQ(m.tile(0).session().volume(), 0);
}

// The sign of the delta gives the direction, negative being up, and its size does not count: 120
// and 1 both take off 5.
TEST_F(MultiViewTest, TheWheelStepsByFiveWithinItsBoundsAndMakesASilentSlotAudible)
{
    MultiViewController &m = open();
    m.assignSlot(0, channel("a", "News"), std::nullopt, QStringLiteral("News"));
    m.assignSlot(1, channel("b", "News"), std::nullopt, QStringLiteral("News"));
    m.onSlotWheel(0, -120);
    EXPECT_EQ(m.tile(0).volume(), 100) << "up at 100 stays 100";
    m.onSlotWheel(0, 120);
    EXPECT_EQ(m.tile(0).volume(), 95);
    EXPECT_EQ(m.badgeSlot(), 0);
    // The three seconds leave one second of margin over the badge's two.
    ASSERT_TRUE(waitFor([&] { return m.badgeSlot() == -1; }, 3s)) << "the badge goes after 2 s";

    // A turn over a slot that is not heard sets its volume directly: it is heard at once.
    m.onSlotWheel(1, 120);
    EXPECT_EQ(m.tile(1).volume(), 95);
    EXPECT_EQ(m.tile(1).session().volume(), 95);
    // Taking the focus to slot 1 and back makes it heard and then unheard again, and that change
    // puts its session back to 0. The 95 set by the wheel lasted because nothing had recomputed
    // it.
    m.setAudioFocusSlot(1);
    m.setAudioFocusSlot(0);
    EXPECT_EQ(m.tile(1).session().volume(), 0) << "until its built volume changes";

    // From 95, nineteen steps of 5 reach 0; the six left over check that the volume stops there.
    for (int i = 0; i < 25; ++i)
        m.onSlotWheel(0, 1);
    EXPECT_EQ(m.tile(0).volume(), 0) << "down at 0 stays 0";
    m.onSlotWheel(3, -1);
    EXPECT_EQ(m.tile(3).volume(), 100) << "an empty slot ignores the wheel";
}

TEST_F(MultiViewTest, ZappingGoesRoundTheSlotsGroup)
{
    // The News items are not next to each other and the two items without a group come last, so a
    // step has to work on the filtered group, not on neighbours in the list.
    catalogue = {channel("n1", "News"), channel("s1", "Sport"), channel("n2", "News"), channel("n3", "News"),
                 channel("x", std::nullopt), channel("y", std::nullopt)};
    MultiViewController &m = open();
    // A zap returns before its content is loaded, so the helper waits for the new item. It reads
    // the tile's item directly, so the slot must be filled; if the item does not come within 2 s
    // it gives false.
    const auto zapped = [&](int slot, int step, const char *expected) {
        m.zapSlot(slot, step);
        return waitFor([&] { return m.tile(slot).item()->id == QString::fromLatin1(expected); }, 2s);
    };
    // No account has this id, so the group's content has to come from the active account instead.
    m.assignSlot(0, catalogue[0], QStringLiteral("gone-account"), QStringLiteral("News"));
    EXPECT_TRUE(zapped(0, -1, "n3")) << "-1 from the first gives the last, through the active account";
    EXPECT_TRUE(zapped(0, 1, "n1")) << "+1 from the last gives the first";
    EXPECT_EQ(m.tile(0).stored().groupContext, QStringLiteral("News"));
    EXPECT_EQ(m.tile(0).stored().profileId, QStringLiteral("gone-account")) << "the origin stays";

    // An item no longer in its group steps from the first.
    m.assignSlot(1, channel("gone", "News"), std::nullopt, QStringLiteral("News"));
    // The missing item counts as being at position 0, so +1 gives the second item, n2, and not n1.
    EXPECT_TRUE(zapped(1, 1, "n2"));

    // Without a group context the item's own group counts; no group matches no group only.
    m.assignSlot(2, catalogue[4], std::nullopt, std::nullopt);
    // x and y are the two items without a group, so one step from x lands on y; a News or Sport
    // item here would mean that no group had matched any group.
    EXPECT_TRUE(zapped(2, 1, "y"));

    m.assignSlot(3, channel("z", "Gone"), std::nullopt, QStringLiteral("Gone"));
    m.zapSlot(3, 1);
    // The expected result is that nothing changes, so there is no condition to wait for, just a
    // pause long enough for the load to finish.
    spinFor(100ms);
    EXPECT_EQ(m.tile(3).item()->id, QStringLiteral("z")) << "an empty group changes nothing";

    // A zap whose content comes after the slot was emptied changes nothing.
    delays.insert(QStringLiteral("active"), 200ms);
    // The load takes 200 ms and the slot is emptied at once, so the answer finds an empty slot;
    // the 400 ms pause outlasts it.
    m.zapSlot(0, 1);
    m.clearSlot(0);
    spinFor(400ms);
    EXPECT_FALSE(m.tile(0).hasItem());
    // Nor one that comes after the screen went.
    m.zapSlot(1, 1);
    // Nothing is checked after this: the pause lets the pending answer arrive with the controller
    // gone, and the test holds if that does no harm.
    multi.reset();
    spinFor(400ms);
}

TEST_F(MultiViewTest, ThePickerSortsTheGroupsAndPrefersFrance)
{
    catalogue = {channel("uk", "UK"), channel("fhd", "France HD"), channel("fr", "FR"), channel("be", "BE"),
                 channel("none", std::nullopt), channel("fhd2", "France HD")};
    MultiViewController &m = open();
    m.openSourcePicker(1);
    EXPECT_EQ(m.pickerSlot(), 1);
    EXPECT_EQ(m.pickerSourceName(), QStringLiteral("Compte"));
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    // The order is by character code: "FR" precedes "France HD" because an upper-case R sorts
    // before a lower-case one. Items without a group are gathered under "Autre", which is sorted
    // like any other name.
    EXPECT_EQ(m.pickerGroups(), (QStringList{"Autre", "BE", "FR", "France HD", "UK"}));
    // The preferred group is one whose name contains FRANCE in whatever case; it wins although
    // three groups sort before it.
    EXPECT_EQ(m.pickerGroup(), QStringLiteral("France HD")) << "FR does not contain FRANCE";
    EXPECT_EQ(m.pickerChannels(), (QStringList{"FHD", "FHD2"}));
    m.selectPickerGroup(QStringLiteral("Autre"));
    EXPECT_EQ(m.pickerChannels(), QStringList{"NONE"}) << "items without a group";
    // The index counts in the list shown for the chosen group. Here 0 is the item without a group,
    // while entry 0 of the catalogue is the UK one.
    m.pickChannel(0);
    EXPECT_EQ(m.pickerSlot(), -1);
    ASSERT_TRUE(m.tile(1).item());
    EXPECT_EQ(m.tile(1).item()->id, QStringLiteral("none"));
    EXPECT_EQ(m.tile(1).item()->group, std::nullopt) << "keeps no group";
    EXPECT_EQ(m.tile(1).stored().profileId, QStringLiteral("active"));
    EXPECT_EQ(m.audioFocusSlot(), 1);

    // Opening the picker loads the account again, so the new catalogue shows. It has no French
    // group, and the first group in the sorted list is chosen instead.
    catalogue = {channel("uk", "UK"), channel("de", "de")};
    m.openSourcePicker(0);
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    EXPECT_EQ(m.pickerGroups(), (QStringList{"UK", "de"})) << "upper case first";
    EXPECT_EQ(m.pickerGroup(), QStringLiteral("UK"));
}

TEST_F(MultiViewTest, ThePickerShowsTheLastAccountAskedForWhicheverAnswersLast)
{
    ProfilesNotifier &profiles = container->get(profilesProvider);
    // The ids are made when the accounts are added, so the slow account's delay can be set only
    // after this has finished.
    Result<ProfilePtr> slow = runTask(profiles.addProfile(QStringLiteral("Lent"), {}, {}, {}, QStringLiteral("http://x/a.m3u"), {}));
    Result<ProfilePtr> fast = runTask(profiles.addProfile(QStringLiteral("Rapide"), {}, {}, {}, QStringLiteral("http://x/b.m3u"), {}));
    ASSERT_TRUE(slow.ok() && fast.ok());
    delays.insert((*slow)->id, 300ms);
    catalogue = {channel("a", "News")};
    MultiViewController &m = open();
    m.openSourcePicker(0);
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    EXPECT_EQ(m.pickerProfiles(), (QStringList{"Lent", "Rapide"}));
    EXPECT_EQ(m.pickerProfileIndex(), -1) << "the active account is not in the list";

    // Both are asked for in a row: the second answers at once, the first 300 ms later, when its
    // answer is out of date.
    m.selectPickerProfile(0);
    m.selectPickerProfile(1);
    EXPECT_EQ(m.pickerSourceName(), QStringLiteral("Rapide"));
    // Waits until the slow account has really answered, then a little longer for the controller to
    // deal with it. Checking earlier would pass before the late answer had a chance to replace the
    // list.
    ASSERT_TRUE(waitFor([&] { return loaded.contains((*slow)->id); }, 2s));
    spinFor(50ms);
    EXPECT_EQ(m.pickerProfileIndex(), 1) << "the earlier, slower answer is dropped";
    EXPECT_FALSE(m.pickerLoading());

    const qsizetype loads = loaded.size();
    m.selectPickerProfile(1);
    EXPECT_EQ(loaded.size(), loads) << "the account shown is not loaded again";
    m.closeSourcePicker();
    EXPECT_EQ(m.pickerSlot(), -1);
}

// A series of `panel`'s account (in its extras), with `seasons` seasons of `episodes` episodes,
// answered after `delay`.
ContentItemPtr panelSeries(FakeXtreamServer &panel, const QString &id, const QString &name, int seasons,
                           int episodes, std::chrono::milliseconds delay = {})
{
    // The answer is scripted on the panel and not tied to the item, so tests that need two
    // different series give each its own panel.
    panel.answer(QStringLiteral("get_series_info"),
                 ScriptedResponse::json(FakeXtreamServer::longSeriesInfo(seasons, episodes)).delayed(delay));
    // The account travels inside the item. The episodes are asked for with these three values,
    // whatever account the settings hold.
    ExtraMap extra{{QStringLiteral("type"), QStringLiteral("series")}};
    extra.insert(QStringLiteral("account_host"), panel.host());
    extra.insert(QStringLiteral("account_user"), panel.user());
    extra.insert(QStringLiteral("account_pass"), panel.pass());
    return makeContentItem(id, name, QStringLiteral("Séries"), QString(), std::nullopt, std::nullopt, extra);
}

// The episodes come from the series item's own account, never the settings' one; the back
// arrow shows the channels again, and an episode fills the slot with the series page's item.
TEST_F(MultiViewTest, ASeriesListsItsOwnAccountsEpisodesAndOneOfThemFillsTheSlot)
{
    // Two panels with different credentials, each counting its own requests, so a request sent
    // with the wrong account shows up in a counter.
    FakeXtreamServer settingsPanel(QStringLiteral("un"), QStringLiteral("pw1"));
    FakeXtreamServer seriesPanel(QStringLiteral("deux"), QStringLiteral("pw2"));
    (void)settings().write(SettingsKeys::xtreamHost, settingsPanel.host());
    (void)settings().write(SettingsKeys::xtreamUser, settingsPanel.user());
    (void)settings().write(SettingsKeys::xtreamPass, settingsPanel.pass());
    // The series shares its group with a plain stream: the picker then lists both kinds side by
    // side, and zapping later has a stream to land on. The panel is asked for series 77, so the
    // "p2_" in front of the id is taken off before the request.
    catalogue = {channel("news", "Séries"), panelSeries(seriesPanel, QStringLiteral("p2_77"), QStringLiteral("Longue"), 2, 2)};
    MultiViewController &m = open();
    m.openSourcePicker(1);
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    ASSERT_EQ(m.pickerChannels(), (QStringList{"NEWS", "Longue"}));
    // One flag for each row of the channel list, in the same order, telling which rows open
    // episodes instead of filling the slot.
    EXPECT_EQ(m.pickerSeriesRows(), (QList<bool>{false, true}));

    m.pickChannel(1);
    EXPECT_EQ(m.pickerSlot(), 1) << "a series does not fill the slot";
    ASSERT_TRUE(waitFor([&] { return m.pickerEpisodeView(); }, 10s));
    EXPECT_FALSE(m.pickerEpisodesLoading());
    EXPECT_EQ(m.pickerSeriesName(), QStringLiteral("Longue"));
    // Two seasons of two episodes make four rows in one flat list, season by season; an episode is
    // picked by its index in this list.
    EXPECT_EQ(m.pickerEpisodes(), (QStringList{"S1 E1 - Épisode 1", "S1 E2 - Épisode 2", "S2 E1 - Épisode 1", "S2 E2 - Épisode 2"}));
    EXPECT_EQ(settingsPanel.apiCount(QStringLiteral("get_series_info")), 0) << "never the settings' account";
    ASSERT_EQ(seriesPanel.apiCount(QStringLiteral("get_series_info")), 1);
    EXPECT_EQ(seriesPanel.apiRequests(QStringLiteral("get_series_info"))[0].queryItem(QStringLiteral("series_id")),
              QStringLiteral("77"));

    m.leavePickerEpisodes();
    EXPECT_FALSE(m.pickerEpisodeView());
    EXPECT_EQ(m.pickerChannels(), (QStringList{"NEWS", "Longue"}));
    m.pickChannel(1);
    ASSERT_TRUE(waitFor([&] { return m.pickerEpisodeView(); }, 10s));
    m.pickEpisode(4); // beyond the list: nothing
    EXPECT_EQ(m.pickerSlot(), 1);

    // Rows 0 and 1 are season 1, so row 2 is the first episode of season 2.
    m.pickEpisode(2); // season 2, episode 1
    EXPECT_EQ(m.pickerSlot(), -1);
    EXPECT_FALSE(m.pickerEpisodeView());
    const ContentItemPtr picked = m.tile(1).item();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, QStringLiteral("2001"));
    EXPECT_EQ(picked->name, QStringLiteral("S2 E1 - Épisode 1"));
    // The address is put together from the series' own account: its host, "/series/", the user,
    // the password, then the episode's id and file extension.
    EXPECT_EQ(picked->url, seriesPanel.host() + QStringLiteral("/series/deux/pw2/2001.mkv"));
    EXPECT_EQ(picked->kind(), ItemKind::Episode);
    // The episode keeps the account of its series, so it does not depend on the settings' one
    // after it has left the picker.
    EXPECT_EQ(picked->extra.text(u"account_host"), seriesPanel.host());
    EXPECT_EQ(m.tile(1).stored().profileId, QStringLiteral("active"));
    EXPECT_EQ(m.tile(1).stored().groupContext, QStringLiteral("Séries")) << "the series' group";

    // Zapping goes on through the group's streams, never onto the series itself.
    m.zapSlot(1, 1);
    // The episode is not in the group's list, so the step starts from position 0. With the series
    // left out the group has one stream, and +1 comes round to it.
    ASSERT_TRUE(waitFor([&] { return m.tile(1).item()->id == u"news"; }, 2s));
    // The next zap leaves the same item in place, so the item cannot tell when it is over; the
    // number of finished loads can.
    const qsizetype loads = loaded.size();
    m.zapSlot(1, 1);
    ASSERT_TRUE(waitFor([&] { return loaded.size() > loads; }, 2s));
    EXPECT_EQ(m.tile(1).item()->id, QStringLiteral("news")) << "round a group of one stream";
}

// A local series lists the files it carries, asks no server, and plays a file as it is.
TEST_F(MultiViewTest, ALocalSeriesListsItsOwnFiles)
{
    // Episode 2 is put in first, so finding episode 1 at the top of the picker shows that the rows
    // are sorted by episode number.
    ContentList files;
    for (int e : {2, 1}) {
        ExtraMap extra{{QStringLiteral("type"), QStringLiteral("series_episode")}};
        extra.insert(QStringLiteral("series_name"), QStringLiteral("Maison"));
        extra.insert(QStringLiteral("season"), QStringLiteral("1"));
        extra.insert(QStringLiteral("episode"), QString::number(e));
        extra.insert(QStringLiteral("is_local"), true);
        files.push_back(makeContentItem(QStringLiteral("loc%1").arg(e), QStringLiteral("Maison %1").arg(e),
                                        QStringLiteral("📁 SÉRIES LOCALES"), QStringLiteral("/media/maison/%1.mkv").arg(e),
                                        std::nullopt, std::nullopt, extra));
    }
    // Both files carry the same series name and become one entry, which holds the files itself.
    catalogue = groupLocalSeries(files);
    ASSERT_EQ(catalogue.size(), 1u);
    MultiViewController &m = open();
    m.openSourcePicker(0);
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    m.pickChannel(0);
    ASSERT_TRUE(waitFor([&] { return m.pickerEpisodeView(); }, 5s));
    EXPECT_EQ(m.pickerEpisodes(), (QStringList{"S1 E1 - Maison 1", "S1 E2 - Maison 2"}));
    // Row 1 is the second episode, and its path on disk becomes the slot's address with no account
    // in it.
    m.pickEpisode(1);
    ASSERT_TRUE(m.tile(0).item());
    EXPECT_EQ(m.tile(0).item()->url, QStringLiteral("/media/maison/2.mkv"));
}

// Every load of the picker carries its number: the episodes of a series asked for earlier, or
// before the picker was closed, never show, whenever they arrive.
TEST_F(MultiViewTest, EpisodesOfAnEarlierAskAreDropped)
{
    FakeXtreamServer first(QStringLiteral("un"), QStringLiteral("pw1"));
    FakeXtreamServer second(QStringLiteral("deux"), QStringLiteral("pw2"));
    // The first series answers after 200 ms and the second after 700 ms, so for about half a
    // second the outdated answer is there and the wanted one is not. A picker that showed whatever
    // came in would show the first series in that gap.
    catalogue = {panelSeries(first, QStringLiteral("p1_5"), QStringLiteral("Première"), 1, 3, 200ms),
                 panelSeries(second, QStringLiteral("p2_6"), QStringLiteral("Seconde"), 1, 2, 700ms)};
    MultiViewController &m = open();
    QStringList shown;
    // Notes the series' name at each change while episodes are shown, so a wrong list that
    // appeared briefly and was then replaced would still be caught.
    QObject::connect(&m, &MultiViewController::pickerChanged, &m, [&] {
        if (m.pickerEpisodeView())
            shown << m.pickerSeriesName();
    });
    m.openSourcePicker(0);
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    ASSERT_EQ(m.pickerChannels(), (QStringList{"Première", "Seconde"}));

    // The first series answers first, after the second was asked for.
    m.pickChannel(0);
    m.pickChannel(1);
    EXPECT_TRUE(m.pickerEpisodesLoading());
    ASSERT_TRUE(waitFor([&] { return m.pickerEpisodeView(); }, 10s));
    EXPECT_EQ(m.pickerSeriesName(), QStringLiteral("Seconde"));
    EXPECT_EQ(m.pickerEpisodes().size(), 2);
    EXPECT_EQ(shown, QStringList{"Seconde"}) << "the first answer was dropped";
    // The request did go out: the answer was dropped on arrival, not prevented.
    EXPECT_EQ(first.apiCount(QStringLiteral("get_series_info")), 1);

    // Asked, then the picker closed and opened again: the answer finds a picker that never
    // asked for it.
    m.closeSourcePicker();
    shown.clear();
    m.openSourcePicker(0);
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    // This answer may come while the picker is closed, after it is open again or while the second
    // series loads; at none of these times may it show.
    m.pickChannel(0);
    m.closeSourcePicker();
    m.openSourcePicker(0);
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    m.pickChannel(1);
    ASSERT_TRUE(waitFor([&] { return m.pickerEpisodeView(); }, 10s));
    EXPECT_EQ(shown, QStringList{"Seconde"});
    // One request from each round: the first series was really asked for again, so the second
    // round had an answer of its own to drop.
    EXPECT_EQ(first.apiCount(QStringLiteral("get_series_info")), 2);
    EXPECT_FALSE(m.tile(0).hasItem());
}

// Another group chosen while a series' episodes show, or load, shows that group's channels:
// the episodes go, and a late answer never brings them back.
TEST_F(MultiViewTest, AnotherGroupLeavesTheEpisodesShownOrLoading)
{
    FakeXtreamServer panel(QStringLiteral("un"), QStringLiteral("pw1"));
    catalogue = {channel("news", "Infos"), panelSeries(panel, QStringLiteral("p1_5"), QStringLiteral("Longue"), 1, 2, 300ms)};
    MultiViewController &m = open();
    int viewsShown = 0;
    bool wasShown = false;
    // Counts the moments when the episodes go from hidden to shown. The signal may come several
    // times while they stay visible, and those repeats are not counted.
    QObject::connect(&m, &MultiViewController::pickerChanged, &m, [&] {
        if (m.pickerEpisodeView() && !wasShown)
            ++viewsShown;
        wasShown = m.pickerEpisodeView();
    });
    m.openSourcePicker(0);
    ASSERT_TRUE(waitFor([&] { return !m.pickerLoading(); }, 2s));
    // The row index depends on the group shown: in "Séries" the series is row 0, so the group has
    // to be chosen before the pick.
    m.selectPickerGroup(QStringLiteral("Séries"));
    m.pickChannel(0);
    ASSERT_TRUE(waitFor([&] { return m.pickerEpisodeView(); }, 10s));

    m.selectPickerGroup(QStringLiteral("Infos"));
    EXPECT_FALSE(m.pickerEpisodeView());
    EXPECT_EQ(m.pickerChannels(), QStringList{"NEWS"});

    // Asked, then another group: that answer is dropped. A second ask, answered after it
    // (the panel answers in turn), shows.
    m.selectPickerGroup(QStringLiteral("Séries"));
    m.pickChannel(0);
    EXPECT_TRUE(m.pickerEpisodesLoading());
    m.selectPickerGroup(QStringLiteral("Infos"));
    // The loading mark goes as soon as the group changes, without waiting for the answer that is
    // still 300 ms away.
    EXPECT_FALSE(m.pickerEpisodesLoading());
    EXPECT_EQ(m.pickerChannels(), QStringList{"NEWS"});
    // The first request was for the episodes shown earlier, the second is the one being dropped.
    // Waiting until it has reached the panel keeps the third ask behind it, so the answers come in
    // a known order.
    ASSERT_TRUE(waitFor([&] { return panel.apiCount(QStringLiteral("get_series_info")) == 2; }, 5s));
    m.selectPickerGroup(QStringLiteral("Séries"));
    m.pickChannel(0);
    ASSERT_TRUE(waitFor([&] { return m.pickerEpisodeView(); }, 10s));
    // Two showings, from the first and third asks; the dropped answer would have made it three.
    EXPECT_EQ(viewsShown, 2) << "the dropped answer never showed";
}

TEST_F(MultiViewTest, AStreamAddressPlaysAsTypedInTheActiveAccountsWebGroup)
{
    MultiViewController &m = open();
    m.openSourcePicker(2);
    // No name is given, so the item is called "Web" like its group; the spaces around the address
    // are there to show that it is kept as typed.
    EXPECT_TRUE(m.addWebStream(QString(), QStringLiteral(" rtsp://cam.local/live ")));
    EXPECT_EQ(m.pickerSlot(), -1);
    ASSERT_TRUE(m.tile(2).item());
    EXPECT_EQ(m.tile(2).item()->name, QStringLiteral("Web"));
    EXPECT_EQ(m.tile(2).item()->url, QStringLiteral(" rtsp://cam.local/live ")) << "neither trimmed nor checked";
    EXPECT_EQ(m.tile(2).item()->extra.text(u"type"), QStringLiteral("camera"));
    EXPECT_EQ(m.tile(2).stored().groupContext, QStringLiteral("Web"));
    EXPECT_EQ(m.tile(2).stored().profileId, QStringLiteral("active"));
    EXPECT_EQ(m.tile(2).session().url(), QStringLiteral(" rtsp://cam.local/live ")) << "no reload parameter";

    // The stream is filed under the active account, so without one it is refused: the call gives
    // false, the slot stays empty and the picker stays open.
    container->get(activeProfileProvider).setActive(nullptr);
    m.openSourcePicker(3);
    EXPECT_FALSE(m.addWebStream(QStringLiteral("Cam"), QStringLiteral("http://cam")));
    EXPECT_EQ(m.pickerSlot(), 3) << "dropped, the picker stays open";
    EXPECT_FALSE(m.tile(3).hasItem());
}

TEST_F(MultiViewTest, ChangesOfOneEventAreSavedOnceAndTheLayoutComesBack)
{
    MultiViewController &m = open();
    m.assignSlot(0, channel("a", "News"), QStringLiteral("p1"), QStringLiteral("News"));
    m.assignSlot(3, channel("f", "Films", QStringLiteral("movie")), QStringLiteral("p1"), QStringLiteral("Films"));
    // A fraction, to show that a volume is neither rounded when saved nor when restored.
    m.setSlotVolume(3, 47.6);
    // Three changes so far and nothing written yet: they share one save, which runs once control
    // is back in the event loop.
    EXPECT_TRUE(m.savePending());
    settle();
    EXPECT_FALSE(m.savePending());
    const std::optional<BoxValue::List> saved = stored();
    ASSERT_TRUE(saved);
    // One entry for each slot, with null for an empty one, so the position in the list is the
    // slot's number.
    ASSERT_EQ(saved->size(), 4u);
    EXPECT_TRUE((*saved)[1].isNull());
    EXPECT_EQ((*saved)[3].find(u"volume")->toDouble(), 47.6);

    // Focus and maximising do not save.
    (void)settings().remove(SettingsKeys::multiviewSlots);
    // The stored key has just been removed, so a save caused by either of these calls would bring
    // it back.
    m.setAudioFocusSlot(1);
    m.toggleSlotMaximised(0);
    settle();
    EXPECT_FALSE(stored()) << "focus and maximising are not kept";

    // A volume change does save, and it writes the whole layout again: slot 3 comes back too,
    // although nothing touched it after the removal.
    m.onSlotWheel(0, 1);
    settle();
    multi.reset();
    MultiViewController &again = open();
    ASSERT_TRUE(again.tile(0).item() && again.tile(3).item());
    EXPECT_EQ(again.tile(0).volume(), 95);
    EXPECT_EQ(again.tile(3).volume(), 47.6);
    EXPECT_EQ(again.tile(3).item()->extra.text(u"type"), QStringLiteral("movie"));
    EXPECT_EQ(again.tile(3).stored().groupContext, QStringLiteral("Films"));
    EXPECT_EQ(again.maximisedSlot(), -1);
    // The focus was on slot 1 when the controller went; it starts again on slot 0.
    EXPECT_EQ(again.audioFocusSlot(), 0);
}

TEST_F(MultiViewTest, AnUnreadableStoredSlotIsSkippedAndLaterChangesStillSave)
{
    // The bad entry is in the middle, so the test sees both that reading goes on after it and that
    // the next entry keeps its place as slot 2 instead of moving up.
    BoxValue::List stored{BoxValue::Map{{QStringLiteral("id"), QStringLiteral("a")},
                                        {QStringLiteral("url"), QStringLiteral("http://s/a")}},
                          BoxValue::Map{{QStringLiteral("id"), QStringLiteral("b")}}, // no url
                          BoxValue::Map{{QStringLiteral("id"), QStringLiteral("c")},
                                        {QStringLiteral("url"), QStringLiteral("http://s/c")}}};
    (void)settings().write(SettingsKeys::multiviewSlots, stored);
    MultiViewController &m = open();
    EXPECT_FALSE(m.restoring());
    EXPECT_TRUE(m.tile(0).hasItem());
    EXPECT_FALSE(m.tile(1).hasItem());
    EXPECT_TRUE(m.tile(2).hasItem()) << "the entry after the bad one is read";

    m.assignSlot(1, channel("n", "News"), std::nullopt, QStringLiteral("News"));
    settle();
    const std::optional<BoxValue::List> saved = this->stored();
    ASSERT_TRUE(saved);
    // The save after a partly unreadable layout puts the new item in the gap and keeps the slot
    // that was read after it.
    EXPECT_EQ((*saved)[1].find(u"id")->toText(), QStringLiteral("n"));
    EXPECT_EQ((*saved)[2].find(u"id")->toText(), QStringLiteral("c"));
}

// The real loader, on an M3U account served over loopback: the whole list is kept in the
// account's content box, and what is hidden is left out at every read, also after loading.
TEST_F(MultiViewTest, AnAccountsContentIsStoredWholeAndFilteredWhenRead)
{
    LoopbackHttpServer server;
    // Three entries in two groups: hiding "Adult" leaves two, and hiding one channel more leaves
    // one, while the box goes on holding three.
    server.on("/list.m3u", ScriptedResponse::text("#EXTM3U\n"
                                                  "#EXTINF:-1 group-title=\"News\",Info\nhttp://s/1.ts\n"
                                                  "#EXTINF:-1 group-title=\"News\",Meteo\nhttp://s/2.ts\n"
                                                  "#EXTINF:-1 group-title=\"Adult\",Late\nhttp://s/3.ts\n"));
    Result<ProfilePtr> account = runTask(container->get(profilesProvider).addProfile(
        QStringLiteral("M3U"), {}, {}, {}, server.url("/list.m3u"), {}));
    ASSERT_TRUE(account.ok());
    container->get(hiddenGroupsProvider).toggleHiddenGroup(QStringLiteral("Adult"));
    // The instance is shared by the whole program, so it is emptied before the test, and again at
    // its end, to keep one test's content from answering another's load.
    ProfileContent::instance().clear();

    Result<ContentList> first = runTask(ProfileContent::instance().load(*account));
    ASSERT_TRUE(first.ok()) << first.errorMessage().toStdString();
    ASSERT_EQ(first->size(), 2u) << "the hidden group is left out";
    // The box is named after the account's id; the test opens it directly to see what was stored
    // rather than what a read gives after filtering.
    Result<QString> boxName = profileCacheBoxName((*account)->id);
    ASSERT_TRUE(boxName.ok());
    Result<Box *> box = store->open(*boxName);
    ASSERT_TRUE(box.ok());
    EXPECT_EQ((*box)->length().value(), 3) << "the box keeps the whole list";

    // Hidden later: out at the next read, without loading again.
    container->get(hiddenChannelsProvider).hideItem(first->at(1)->id);
    // Taken before the second load, so an equal count afterwards proves that the list was not
    // fetched again.
    const qsizetype requests = server.requestCount(QStringLiteral("/list.m3u"));
    Result<ContentList> again = runTask(ProfileContent::instance().load(*account));
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ(again->at(0)->name, QStringLiteral("Info"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/list.m3u")), requests) << "once per run";
    ProfileContent::instance().clear();
}

TEST(MultiViewAudio, TheDefaultOutputIsListedOnceAndUnnamedDevicesAreUnknown)
{
    // Three devices go in and two rows come out: "auto" is left out, and the device without a
    // description is labelled "Unknown" but keeps its name, by which it can still be chosen.
    const QVariantList rows = MultiViewController::audioDeviceRows(
        {{QStringLiteral("auto"), QStringLiteral("Autoselect device")},
         {QStringLiteral("pulse/a"), QStringLiteral("Speakers")},
         {QStringLiteral("alsa/b"), std::nullopt}});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("label").toString(), QStringLiteral("Speakers"));
    EXPECT_EQ(rows[1].toMap().value("name").toString(), QStringLiteral("alsa/b"));
    EXPECT_EQ(rows[1].toMap().value("label").toString(), QStringLiteral("Unknown"));
}

} // namespace

TEST_F(MultiViewTest, PoppingOutStartsTheProgramWithTheSlotsChannelAndMarksTheSlot)
{
    MultiViewController &m = open();
    QList<QStringList> launched;
    // Read by the launcher through a reference, so the test can switch between a failing and a
    // working start without setting a new launcher.
    bool startSucceeds = true;
    // The launcher holds references to this test's locals, which end before TearDown destroys the
    // controller, so no pop-out may still be pending when the test body returns.
    m.setPopoutLauncher([&](const QStringList &arguments) {
        launched << arguments;
        return startSucceeds;
    });
    // Quotes and a backslash in the name, because it is handed over as JSON and has to be escaped
    // there.
    auto item = makeContentItem(QStringLiteral("a"), QStringLiteral(R"(Le "Direct" \ 1)"), QStringLiteral("News"),
                                QStringLiteral("http://h/live/u/p/1.ts"), std::nullopt, std::nullopt,
                                ExtraMap{{QStringLiteral("type"), QStringLiteral("live")}});
    m.assignSlot(0, item, QStringLiteral("p1"), QStringLiteral("News"));
    m.assignSlot(1, channel("b", "News"), QStringLiteral("p1"), QStringLiteral("News"));
    // The save for these changes is let through now, so that a pending save seen later could come
    // from nothing but the pop-out.
    m.setSlotVolume(1, 55);
    settle();

    // An empty slot has nothing to hand over.
    m.popOutSlot(2);
    EXPECT_TRUE(launched.isEmpty());

    // A failed start changes nothing: the slot goes on playing in the grid.
    startSucceeds = false;
    m.popOutSlot(1);
    // The launcher was called and said no, so the tile is marked after a successful start and not
    // before it.
    ASSERT_EQ(launched.size(), 1);
    EXPECT_FALSE(m.tile(1).poppedOut());

    startSucceeds = true;
    m.popOutSlot(1);
    ASSERT_EQ(launched.size(), 2);
    // The channel goes as a JSON list of one object, the volume with one decimal (55 becomes
    // "55.0"), and the last argument is the slot's own audio device, or "null" when it has none.
    EXPECT_EQ(launched.last(), QStringList({"--popout", R"([{"name":"B","url":"http://127.0.0.1:9/b"}])", "0", "55.0", "null"}));
    EXPECT_TRUE(m.tile(1).poppedOut());
    EXPECT_TRUE(m.tile(1).hasItem()) << "the slot keeps its item";
    EXPECT_FALSE(m.savePending()) << "popping out is not kept";

    // With a device of its own the slot passes that name on in place of "null".
    m.setSlotAudioDevice(0, QStringLiteral("pulse/hdmi"));
    m.setSlotVolume(0, 47.6);
    m.popOutSlot(0);
    ASSERT_EQ(launched.size(), 3);
    EXPECT_EQ(launched.last(), QStringList({"--popout", R"([{"name":"Le \"Direct\" \\ 1","url":"http://h/live/u/p/1.ts"}])",
                                            "0", "47.6", "pulse/hdmi"}));

    // A popped-out tile takes no input: no second window, no zapping, wheel or maximising.
    m.popOutSlot(1);
    m.zapSlot(1, 1);
    m.onSlotWheel(1, 120);
    m.toggleSlotMaximised(1);
    EXPECT_EQ(launched.size(), 3);
    EXPECT_EQ(m.tile(1).volume(), 55);
    EXPECT_EQ(m.maximisedSlot(), -1);
    EXPECT_EQ(m.tile(1).item()->id, QStringLiteral("b"));

    // Filling the slot again plays it in the grid; emptying it ends the marker.
    m.assignSlot(1, channel("c", "News"), QStringLiteral("p1"), QStringLiteral("News"));
    // The new item clears the mark, so the tile takes input again.
    EXPECT_FALSE(m.tile(1).poppedOut());
    m.clearSlot(0);
    EXPECT_FALSE(m.tile(0).poppedOut());
    EXPECT_FALSE(m.tile(0).hasItem());
}

// The tile bar by remote: Down from a playing tile goes into its bar, the arrows walk it, Enter
// presses a button with the pointer's own action (the pop-out through the same launcher).
TEST_F(MultiViewTest, TheRemoteReachesATilesBarAndPressesItsButtons)
{
    catalogue = {channel("n1", "News"), channel("n2", "News"), channel("n3", "News")};
    MultiViewController &m = open();
    QList<QStringList> launched;
    m.setPopoutLauncher([&](const QStringList &arguments) {
        launched << arguments;
        return true;
    });
    m.assignSlot(0, catalogue[0], std::nullopt, QStringLiteral("News"));
    m.assignSlot(1, catalogue[1], std::nullopt, QStringLiteral("News"));
    // Keys go straight to the controller's handler, without a window or focus.
    const auto key = [&](Qt::Key k) { return m.onMultiViewKey(k, Qt::NoModifier, false); };
    const auto keys = [&](Qt::Key k, int times) {
        for (int i = 0; i < times; ++i)
            key(k);
    };
    // The moves below are counted from here. The tiles lie two by two, 0 and 1 above 2 and 3;
    // slots 0 and 1 are filled and the lower row is empty.
    ASSERT_EQ(m.audioFocusSlot(), 0);

    // Into the bar at its first button, then along it; its ends hold.
    key(Qt::Key_Down);
    EXPECT_EQ(m.audioFocusSlot(), 0) << "down went into the bar, not to the tile below";
    EXPECT_EQ(m.barButton(), MultiViewController::BarPrevious);
    key(Qt::Key_Left);
    EXPECT_EQ(m.barButton(), MultiViewController::BarPrevious);
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    // The button starts the same asynchronous zap as elsewhere, so the new item has to be waited
    // for.
    ASSERT_TRUE(waitFor([&] { return m.tile(0).item()->id == QStringLiteral("n2"); }, 2s)) << "next zaps";
    EXPECT_EQ(m.barButton(), MultiViewController::BarNext) << "the bar stays after a zap";
    // More presses than the bar has buttons, to show that it stops at the last one and does not go
    // round.
    keys(Qt::Key_Right, 10);
    EXPECT_EQ(m.barButton(), MultiViewController::BarClose);

    // Up and back come out onto the tile; down from the bar goes on to the tile below.
    key(Qt::Key_Up);
    EXPECT_EQ(m.barButton(), -1);
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_EQ(m.barButton(), -1);
    EXPECT_EQ(navigator->routes, QStringList()) << "back left the bar, not the screen";
    // The first press enters the bar of slot 0, the second leaves it for slot 2 below.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(m.audioFocusSlot(), 2);
    EXPECT_EQ(m.barButton(), -1);
    key(Qt::Key_Down);
    EXPECT_EQ(m.barButton(), -1) << "an empty tile has no bar";

    // Maximise from the bar; back restores the grid.
    key(Qt::Key_Up);
    key(Qt::Key_Right);
    ASSERT_EQ(m.audioFocusSlot(), 1);
    key(Qt::Key_Down);
    // The button's value serves as the number of presses. This works because Down enters at the
    // first button, which counts as 0, and the values follow the order of the bar; a new order of
    // buttons has to keep that.
    keys(Qt::Key_Right, MultiViewController::BarMaximise);
    key(Qt::Key_Return);
    EXPECT_EQ(m.maximisedSlot(), 1);
    EXPECT_EQ(m.barButton(), -1) << "a maximised tile shows no bar";
    key(Qt::Key_Escape);
    EXPECT_EQ(m.maximisedSlot(), -1);

    // Pop out from the bar: the launcher starts with the slot's channel, the bar goes.
    key(Qt::Key_Down);
    keys(Qt::Key_Right, MultiViewController::BarPopOut);
    key(Qt::Key_Return);
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched[0].value(0), QStringLiteral("--popout"));
    EXPECT_TRUE(launched[0].value(1).contains(QStringLiteral("http://127.0.0.1:9/n2")));
    EXPECT_TRUE(m.tile(1).poppedOut());
    EXPECT_EQ(m.barButton(), -1);
    // Without a bar to enter, one press is enough to go from slot 1 to slot 3.
    key(Qt::Key_Down);
    EXPECT_EQ(m.audioFocusSlot(), 3) << "a popped-out tile has no bar";

    // Close from the bar empties the slot; tapping another tile takes the remote out of a bar.
    key(Qt::Key_Up);
    key(Qt::Key_Left);
    ASSERT_EQ(m.audioFocusSlot(), 0);
    key(Qt::Key_Down);
    m.setAudioFocusSlot(2);
    EXPECT_EQ(m.barButton(), -1);
    // Coming back to the tile does not bring its bar back, so the next Down enters at the first
    // button and the presses to the close button are counted from there.
    m.setAudioFocusSlot(0);
    key(Qt::Key_Down);
    keys(Qt::Key_Right, MultiViewController::BarClose);
    key(Qt::Key_Return);
    EXPECT_FALSE(m.tile(0).hasItem());
    EXPECT_EQ(m.barButton(), -1);
}

// Whether a slot is popped out is not part of the stored layout, so a restored slot starts as an
// ordinary one, with its item.
TEST_F(MultiViewTest, ASlotPoppedOutPlaysInTheGridAgainWhenTheScreenOpensAgain)
{
    MultiViewController &m = open();
    m.setPopoutLauncher([](const QStringList &) { return true; });
    m.assignSlot(0, channel("a", "News"), QStringLiteral("p1"), QStringLiteral("News"));
    // The slot has to be written before the controller goes, or there would be nothing to restore.
    settle();
    m.popOutSlot(0);
    ASSERT_TRUE(m.tile(0).poppedOut());
    multi.reset();
    MultiViewController &again = open();
    ASSERT_TRUE(again.tile(0).hasItem());
    EXPECT_FALSE(again.tile(0).poppedOut());
}
