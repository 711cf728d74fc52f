// A channel switch as it shows on screen, in the player and in a multi-view slot: from the frame
// that shows the new channel's name on, the old channel's picture never shows again; the new one
// comes. Channels of solid colours (red, blue) made by ffmpeg, read pixel by pixel from every
// frame the window presents. The window runs in a child process on an X server of its own.

#include "features/multiview/multiviewcontroller.h"
#include "features/multiview/multiviewtile.h"
#include "features/player/playercontroller.h"
#include "playback/playertestsupport.h"

#include "core/profiles/activeprofile.h"
#include "core/records/profile.h"
#include "playback/surface/streamview.h"
#include "support/framesampler.h"
#include "support/loopbackhttpserver.h"
#include "support/namedobjects.h"
#include "support/screenwindow.h"
#include "support/testmedia.h"
#include "support/waitfor.h"
#include "support/windowchild.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The parent and the child both go by this name: it is used to register the child's test and to
// start the child, so the two uses must stay the same.
const char *const ChildVariable = "KELM_CHANNEL_SWITCH_WINDOW";

const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);


// Lists the sampled colours for a failure message. The mask drops the alpha byte, so opaque blue,
// 0xff0000ff, is written as #0000ff.
QString describe(const std::vector<FrameSampler::Sample> &frames)
{
    QStringList colours;
    for (const FrameSampler::Sample &s : frames)
        colours << QStringLiteral("#%1").arg(s.colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return colours.join(u' ');
}

// Runs `act`, which must end in `nameChanged`; from the first frame made after that signal,
// no frame shows `oldColour` and one comes that shows `newColour`.
template <typename Sender, typename Signal>
void expectSwitchShowsOnlyTheNewPicture(FrameSampler &sampler, Sender *holder, Signal nameChanged,
                                        const std::function<void()> &act, QRgb oldColour, QRgb newColour)
{
    // Stays at -1 until the signal comes. Only the first signal sets it, so a second one cannot
    // move the start of the checked frames and hide an early one.
    int mark = -1;
    const QMetaObject::Connection watch = QObject::connect(holder, nameChanged, [&] {
        if (mark < 0)
            mark = sampler.mark();
    });
    // Empties the sampler, so that frames from before the switch are not looked at again.
    sampler.take();
    act();
    std::vector<FrameSampler::Sample> underTheNewName;
    const bool shown = waitFor([&] {
        // Frames with a lower mark were made under the old name, where the old colour is still
        // right, so they are dropped. The rest are kept in order, because the wait ends on the
        // newest frame while the check below needs them all.
        for (const FrameSampler::Sample &s : sampler.take())
            if (mark >= 0 && s.mark >= mark)
                underTheNewName.push_back(s);
        return !underTheNewName.empty() && similarColour(underTheNewName.back().colour, newColour);
    }, 30s);
    // The handler refers to local variables, so it has to be disconnected before any of the
    // returns below.
    QObject::disconnect(watch);
    ASSERT_GE(mark, 0) << "the name changed";
    ASSERT_TRUE(shown) << "the new picture comes: " << describe(underTheNewName).toStdString();
    // Looks at every kept frame and not only the last: a single old picture, as in blue, red,
    // blue, fails although the switch ended well.
    for (const FrameSampler::Sample &s : underTheNewName)
        EXPECT_FALSE(similarColour(s.colour, oldColour)) << "the old picture under the new name: "
                                                         << describe(underTheNewName).toStdString();
}

// The part that runs in the child process. It is a fixture with its own TestBody, registered by
// hand further down instead of through TEST_F.
class ChannelSwitchWindowChild : public PlayerFixture {
public:
    LoopbackHttpServer server;
    ContentList channels;

    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The multi-view half sets an active profile, and the base fixture opens only the settings
        // and resume boxes.
        ASSERT_TRUE(store->open(BoxNames::profiles).ok());
        (void)settings().write(SettingsKeys::controlsHideDelay, qint64(999999));
        // The position in this list is also the channel's number: channel 0 is red and named
        // Chaîne 0, channel 1 is blue and named Chaîne 1. The expected colours and names below
        // rely on it.
        const QStringList colours = {QStringLiteral("0xFF0000"), QStringLiteral("0x0000FF")};
        for (int i = 0; i < colours.size(); ++i) {
            ClipSpec spec;
            spec.seconds = 60;
            spec.tsMuxRateKbps = 1000;
            spec.width = 320;
            spec.height = 180;
            spec.pattern = QStringLiteral("solid");
            spec.colour = colours[i];
            const auto url = TestMedia::serveLive(server, QStringLiteral("/live/u/p/%1.ts").arg(i), spec);
            ASSERT_TRUE(url.ok()) << url.errorMessage().toStdString();
            channels.push_back(playerItem(QStringLiteral("c%1").arg(i), QStringLiteral("Chaîne %1").arg(i), url.value(),
                                          {{"type", "live"}}));
        }
    }

    void TestBody() override
    {
        // The player: next, then previous.
        {
            // The block ends the player's window and its sampler before the multi-view window
            // opens.
            ScreenWindow shown;
            ASSERT_TRUE(shown.open(QStringLiteral("qrc:/qt/qml/Kelm/Player/PlayerScreen.qml"),
                                   {{QStringLiteral("playlist"), QVariant::fromValue(channels)}, {QStringLiteral("startIndex"), 0}}));
            auto *player = shown.screen->property("controller").value<PlayerController *>();
            auto *view = shown.screen->findChild<StreamView *>(QStringLiteral("playerSurface"));
            auto *name = findNamedItem(shown.screen.get(), QStringLiteral("itemName"));
            ASSERT_TRUE(player && view && name);
            // Left of the middle, clear of the spinner and the control row.
            FrameSampler sampler(shown.window, view->mapToScene(QPointF(view->width() * 0.3, view->height() * 0.5)).toPoint());
            // The first channel must be seen before the switch. Otherwise the old colour might be
            // absent simply because it never played.
            ASSERT_TRUE(waitFor([&] {
                const auto frames = sampler.take();
                return !frames.empty() && similarColour(frames.back().colour, Red);
            }, 30s)) << "the first channel shows";

            PlaybackSession *session = &player->session();
            // The session's itemChanged stands for the moment the name changes. The text shown on
            // screen is compared separately afterwards.
            expectSwitchShowsOnlyTheNewPicture(sampler, session, &PlaybackSession::itemChanged,
                                               [&] { player->playNextItem(); }, Red, Blue);
            EXPECT_EQ(name->property("text").toString(), QStringLiteral("Chaîne 1"));
            spinFor(300ms);
            expectSwitchShowsOnlyTheNewPicture(sampler, session, &PlaybackSession::itemChanged,
                                               [&] { player->playPreviousItem(); }, Blue, Red);
            EXPECT_EQ(name->property("text").toString(), QStringLiteral("Chaîne 0"));
        }

        // A multi-view slot zapping through its group.
        container->get(activeProfileProvider).setActive(std::make_shared<Profile>(QStringLiteral("active"), QStringLiteral("Compte")));
        (void)settings().write(SettingsKeys::multiviewSlots,
                               BoxValue::List{BoxValue::Map{{QStringLiteral("id"), channels[0]->id},
                                                            {QStringLiteral("name"), channels[0]->name},
                                                            {QStringLiteral("url"), channels[0]->url},
                                                            {QStringLiteral("group"), QStringLiteral("Group")},
                                                            {QStringLiteral("type"), QStringLiteral("live")}},
                                              BoxValue(), BoxValue(), BoxValue()});
        // The screen opens after the slots are written: slot 0 holds the red channel and the other
        // three entries are empty.
        ScreenWindow shown;
        ASSERT_TRUE(shown.open(QStringLiteral("qrc:/qt/qml/Kelm/MultiView/MultiViewScreen.qml")));
        auto *multi = shown.screen->property("controller").value<MultiViewController *>();
        ASSERT_TRUE(multi);
        // Hands the fixture's two channels to the controller, so that zapping from channel 0 has
        // channel 1 to go to. The lambda captures the fixture, which outlives the window.
        multi->setContentLoader([this](ProfilePtr) -> QCoro::Task<Result<ContentList>> { co_return channels; });
        StreamView *view = nullptr;
        // The slot's surface is looked up again on each turn, since it need not exist as soon as
        // the screen is open. The assignment inside the condition leaves the found view in `view`.
        ASSERT_TRUE(waitFor([&] { return (view = qobject_cast<StreamView *>(findNamedItem(shown.screen.get(), QStringLiteral("slotSurface0")))); }, 10s));
        // Laid out and playing, so that the sampled point lies inside the picture.
        ASSERT_TRUE(waitFor([&] { return view->width() > 100 && view->renderedFrames() > 5; }, 30s));
        FrameSampler sampler(shown.window, view->mapToScene(QPointF(view->width() * 0.3, view->height() * 0.5)).toPoint());
        ASSERT_TRUE(waitFor([&] {
            const auto frames = sampler.take();
            return !frames.empty() && similarColour(frames.back().colour, Red);
        }, 30s)) << "the slot's first channel shows";
        // Here the name belongs to the tile, so its own signal starts the check. The call below
        // moves slot 0 one channel on.
        MultiViewTile *tile = &multi->tile(0);
        expectSwitchShowsOnlyTheNewPicture(sampler, tile, &MultiViewTile::itemChanged, [&] { multi->zapSlot(0, 1); }, Red, Blue);
        EXPECT_EQ(tile->itemName(), QStringLiteral("Chaîne 1"));
    }
};

// Registration happens while this variable is initialised, before main() runs the tests. The value
// itself is not read.
[[maybe_unused]] const bool childRegistered = registerWindowChild<ChannelSwitchWindowChild>(
    ChildVariable, "ChannelSwitchWindowChild", "OldPictureNeverUnderNewName", __FILE__, __LINE__);

} // namespace

// The visible test only starts the child, with a 1280 x 720 screen and a limit of 180 s. The
// child's output is printed on failure, as that is where the failed checks are named.
TEST(ChannelSwitchWindow, TheOldPictureNeverShowsUnderTheNewNameInThePlayerOrAMultiViewSlot)
{
    QString output;
    ASSERT_TRUE(runWindowChild(ChildVariable, QStringLiteral("ChannelSwitchWindowChild.*"), {1280, 720}, 180000, &output))
        << output.toStdString();
}
