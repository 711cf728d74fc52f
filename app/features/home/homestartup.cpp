/*
 * Runs the home start-up as a coroutine that onHomeFirstFrame sets going. The cached channels are
 * published first and a guide update is started; after HomeFallbackDelay, the content list as it
 * stands then decides whether the m3u_url playlist is loaded. The auto-launch comes last, so it
 * can pick from a catalogue the rescue load has just filled. The container and the controller are
 * watched through QPointer across the waits, as either may be gone when the coroutine resumes.
 */
#include "features/home/homestartup.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/guide/epgprovider.h"
#include "catalogue/views/unlockedcatalogue.h"
#include "core/http/httpclient.h"
#include "core/navigation/navigator.h"
#include "core/profiles/profilesnotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "features/home/homecontroller.h"
#include "features/home/logging.h"

#include <QCoroTimer>

namespace kelm {

namespace {

// The static lives inside the function, so it is built at first use, whatever the order of static
// initialisation. The reference returned is also what installHomeFirstFrameHook assigns to.
std::function<void(StateContainer &)> &firstFrameHook()
{
    static std::function<void(StateContainer &)> hook;
    return hook;
}

// Whether the address is an account's own playlist: activating an M3U account writes it to
// m3u_url, where it must not become the rescue list of the accounts activated after it.
bool isAccountPlaylist(StateContainer &container, const QString &address)
{
    // Profiles that cannot be read count as no match, which leaves the rescue playlist possible.
    Result<ProfilesNotifier *> profiles = container.read(profilesProvider);
    if (!profiles)
        return false;
    for (const ProfilePtr &profile : (*profiles)->value())
        if (profile->m3uUrl && *profile->m3uUrl == address)
            return true;
    return false;
}

} // namespace

int lastChannelIndex(const ContentList &items, const QString &lastChannelId)
{
    // Null entries are passed over but still counted: in [null, a, b] the id of b gives 2, a
    // position valid in the list as it was given.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] && items[i]->id == lastChannelId)
            return int(i);
    return -1;
}

void autoLaunchLastChannel(StateContainer &container, HomeController &home)
{
    const Settings settings = Settings::of(container);
    const Result<bool> allowed = settings.read(SettingsKeys::autoLaunch);
    if (!allowed) {
        qCWarning(lcHome).noquote() << "▶️ Lancement auto impossible: " + allowed.errorMessage();
        return;
    }
    if (!*allowed)
        return;
    const Result<std::optional<QString>> last = settings.read(SettingsKeys::lastChannelId);
    if (!last) {
        qCWarning(lcHome).noquote() << "▶️ Lancement auto impossible: " + last.errorMessage();
        return;
    }
    if (!*last)
        return;
    Result<ContentListNotifier *> content = container.read(contentListProvider);
    if (!content || !(*content)->value().hasData())
        return; // loading or failed: no later retry
    // The whole catalogue, every account and every kind, not the list the screen shows; but
    // what the parental lock keeps out neither plays nor is zapped to.
    Result<ComputedHolder<CatalogueIndex> *> unlocked = container.read(unlockedCatalogueProvider);
    if (!unlocked)
        return;
    const std::shared_ptr<const CatalogueIndex> index = (*unlocked)->snapshot();
    // The two dereferences unwrap the Result, then the optional, both checked above. The position
    // counts in this index's items, so the same list must go to the player.
    const int position = lastChannelIndex(index->items(), **last);
    if (position < 0)
        return;
    // Set only once there is an item to play; the returns above leave the flag false.
    home.markAutoLaunched();
    navigator().push(Routes::player(index->items(), position));
}

QCoro::Task<> runHomeStartup(StateContainer &container, QPointer<HomeController> home)
{
    // The reference does not keep the container alive; this pointer turns null when it goes. Both
    // addresses are read before the wait, so a change to them during it is not seen here.
    QPointer<StateContainer> alive(&container);
    const Settings settings = Settings::of(container);
    const QString m3uUrl = settings.value(SettingsKeys::m3uUrl);
    const QString epgUrl = settings.value(SettingsKeys::epgUrl);

    Result<ContentListNotifier *> content = container.read(contentListProvider);
    if (!content)
        co_return;
    (*content)->publishCachedChannels();

    if (!epgUrl.isEmpty()) {
        if (Result<EpgNotifier *> guide = container.read(epgProvider))
            (*guide)->updateEpg({epgUrl}); // runs on by itself
    }

    QCoro::Task<> waiting = QCoro::sleepFor(HomeFallbackDelay);
    co_await std::move(waiting);
    if (!alive)
        co_return;

    // Whatever happened meanwhile (an activation, a reload), the state found now decides.
    content = container.read(contentListProvider);
    if (!content)
        co_return;
    const ContentListState &state = (*content)->value();
    // A state without data counts like an empty list, whatever the reason for it.
    if ((!state.hasData() || state.list().empty()) && !m3uUrl.isEmpty() && !isAccountPlaylist(container, m3uUrl)) {
        qCInfo(lcHome).noquote() << "🛟 Aucune chaîne: playlist de secours " + redactUrl(m3uUrl);
        QCoro::Task<Result<void>> loading = (*content)->loadM3uFromUrl(m3uUrl);
        const Result<void> loaded = co_await std::move(loading);
        if (!loaded) {
            // A failed rescue load ends the start-up here, so no auto-launch is tried.
            qCWarning(lcHome).noquote() << "🛟 Playlist de secours: " + loaded.errorMessage();
            co_return;
        }
        if (!alive)
            co_return;
    }

    // Null once the home screen is gone; the flag keeps it to one launch per controller.
    if (home && !home->autoLaunched())
        autoLaunchLastChannel(container, *home);
}

void onHomeFirstFrame(StateContainer &container, HomeController &home)
{
    // QCoro tasks start at once, so this runs to its first suspension before the hook is called.
    // Dropping the returned task does not stop the rest.
    runHomeStartup(container, QPointer<HomeController>(&home));
    if (const auto &hook = firstFrameHook())
        hook(container);
}

void installHomeFirstFrameHook(std::function<void(StateContainer &)> hook)
{
    firstFrameHook() = std::move(hook);
}

} // namespace kelm
