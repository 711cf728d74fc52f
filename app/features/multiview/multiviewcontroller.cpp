/*
 * Runs a grid of tiles that each hold one item, and keeps track of which slot is heard, maximised
 * or being filled from the source picker. Keys enter through onMultiViewKey, are offered to the
 * focused tile's button bar and then to the grid, and end in the same slot methods the rest of the
 * class uses. Loading is done in coroutines, which check after their wait that the controller
 * still exists and that their result is still wanted. Changes to the slots end in
 * scheduleSlotsSave, which does nothing until restoreSlots has run or once the controller is
 * closed.
 */
#include "features/multiview/multiviewcontroller.h"

#include "core/input/keymapping.h"
#include "core/input/logicalkeys.h"
#include "core/input/playerkeyrule.h"
#include "catalogue/details/seriesepisodeloader.h"
#include "core/navigation/navigator.h"
#include "core/profiles/activeprofile.h"
#include "core/profiles/profilesnotifier.h"
#include "features/multiview/profilecontent.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "features/multiview/logging.h"
#include "core/http/httpclient.h"
#include "core/startup/popoutcommandline.h"
#include "ui/files/quickfiledialogs.h"
#include "playback/appstate.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelm {

MultiViewController::MultiViewController(QObject *parent)
    : QObject(parent), m_loader([](ProfilePtr profile) { return ProfileContent::instance().load(std::move(profile)); })
{
    for (int j = 0; j < MultiViewSlotCount; ++j)
        m_tiles[std::size_t(j)] = new MultiViewTile(j, this);
    // Marked directly, without audioFocusSlotChanged, as nothing is connected yet.
    m_tiles[0]->setFocused(true);
    m_badgeTimer.setSingleShot(true);
    m_badgeTimer.setInterval(badgeMs);
    connect(&m_badgeTimer, &QTimer::timeout, this, [this] { setBadgeSlot(-1); });
    // The remote leaves a bar that goes away: its slot maximised, emptied or popped out, or
    // another slot heard.
    const auto leaveGoneBar = [this] {
        if (m_maximisedSlot >= 0 || !playingSlot(m_audioFocusSlot))
            setBarButton(-1);
    };
    connect(this, &MultiViewController::audioFocusSlotChanged, this, [this] { setBarButton(-1); });
    connect(this, &MultiViewController::maximisedSlotChanged, this, leaveGoneBar);
    for (MultiViewTile *tile : m_tiles) {
        connect(tile, &MultiViewTile::itemChanged, this, leaveGoneBar);
        connect(tile, &MultiViewTile::poppedOutChanged, this, leaveGoneBar);
    }
}

MultiViewController::~MultiViewController()
{
    // Set before the sessions close, so that nothing they trigger on the way can schedule a save.
    m_closed = true;
    m_badgeTimer.stop();
    for (MultiViewTile *tile : m_tiles)
        tile->session().close();
    // These are left over when the controller goes while the picker is still open;
    // closeSourcePicker drops them otherwise.
    for (const QString &id : std::as_const(m_pickerTemporaryIds))
        ProfileContent::instance().forget(id);
}

QList<QObject *> MultiViewController::tileObjects() const
{
    return {m_tiles.begin(), m_tiles.end()};
}

// ---- focus, maximise, full screen --------------------------------------------------------------

void MultiViewController::setAudioFocusSlot(int slot)
{
    if (!validSlot(slot) || slot == m_audioFocusSlot)
        return;
    m_audioFocusSlot = slot;
    // Every tile is told, not just the two concerned, so that one and only one of them is focused
    // afterwards.
    for (MultiViewTile *tile : m_tiles)
        tile->setFocused(tile->slotIndex() == slot);
    Q_EMIT audioFocusSlotChanged();
}

// Called with the slot already maximised, this goes back to the grid; with another one it
// maximises that slot and makes it the one heard.
void MultiViewController::toggleSlotMaximised(int slot)
{
    if (!validSlot(slot))
        return;
    const bool restore = slot == m_maximisedSlot;
    // A popped-out tile takes no input; only going back to the grid is always possible.
    if (!restore && tile(slot).poppedOut())
        return;
    // Stored before the signals below, because the bar's listeners read it to decide whether the
    // bar is still there.
    m_maximisedSlot = restore ? -1 : slot;
    if (!restore)
        setAudioFocusSlot(slot);
    // Films and episodes wait while hidden; live channels go on playing at no size, so showing
    // them again opens nothing.
    for (MultiViewTile *tile : m_tiles) {
        // The slot itself is skipped both ways: it was on screen before and stays so.
        if (tile->slotIndex() == slot || !tile->pausesWhenHidden())
            continue;
        if (restore)
            tile->session().resume();
        else
            tile->session().pause();
    }
    Q_EMIT maximisedSlotChanged();
}

void MultiViewController::toggleFullScreen()
{
    m_fullScreen = !m_fullScreen;
    Q_EMIT fullScreenChanged();
}

void MultiViewController::close()
{
    if (m_closed)
        return;
    // From here on zaps, saves, pop-outs and new dialogs are refused. The tiles' sessions are not
    // closed here but in the destructor.
    m_closed = true;
    m_badgeTimer.stop();
    navigator().pop();
}

// ---- volume and output -------------------------------------------------------------------------

void MultiViewController::onSlotWheel(int slot, double deltaY)
{
    if (!playingSlot(slot))
        return;
    // A negative deltaY makes the slot louder; a positive or zero one makes it quieter.
    const int step = deltaY < 0 ? wheelStep : -wheelStep;
    tile(slot).setVolumeDirectly(tile(slot).volume() + step);
    showVolumeBadge(slot);
    scheduleSlotsSave();
}

// Unlike the wheel, this also works on a slot that is not playing, and it shows no badge.
void MultiViewController::setSlotVolume(int slot, double volume)
{
    if (!validSlot(slot))
        return;
    tile(slot).setVolumeDirectly(volume);
    scheduleSlotsSave();
}

void MultiViewController::setSlotAudioDevice(int slot, const QString &device)
{
    if (!validSlot(slot))
        return;
    // "auto" is the engine's own name for its default output: the same choice as none.
    const bool byDefault = device.isEmpty() || device == u"auto";
    tile(slot).setAudioDevice(byDefault ? std::nullopt : std::optional<QString>(device));
    scheduleSlotsSave();
}

void MultiViewController::showVolumeBadge(int slot)
{
    setBadgeSlot(slot);
    // Starting a running timer begins its interval again, so the badge stays until the wheel has
    // been still for badgeMs, also when it has just moved to another slot.
    m_badgeTimer.start();
}

void MultiViewController::setBadgeSlot(int slot)
{
    if (slot == m_badgeSlot)
        return;
    m_badgeSlot = slot;
    Q_EMIT badgeSlotChanged();
}

void MultiViewController::seekSlotBy(int slot, int seconds)
{
    if (!playingSlot(slot))
        return;
    PlaybackSession &session = tile(slot).session();
    // The fraction is cut before the step is added: from 83.7 s, ten seconds back gives 73. From
    // 4.2 s it would give -6, which becomes 0. The upper end is not checked here.
    session.seekTo(std::max(0.0, std::trunc(session.position()) + seconds));
}

// ---- the audio dialog --------------------------------------------------------------------------

QVariantList MultiViewController::audioDeviceRows(const QList<AudioDevice> &devices)
{
    QVariantList rows;
    for (const AudioDevice &device : devices) {
        // Left out because setSlotAudioDevice treats this name as no choice at all.
        if (device.name == u"auto")
            continue;
        rows.append(QVariantMap{{QStringLiteral("name"), device.name},
                                {QStringLiteral("label"), device.description.value_or(QStringLiteral("Unknown"))}});
    }
    return rows;
}

void MultiViewController::openSlotAudioDialog(int slot)
{
    if (!validSlot(slot) || m_closed)
        return;
    showAudioDialog(slot);
}

QCoro::Task<> MultiViewController::showAudioDialog(int slot)
{
    QPointer<MultiViewController> self(this);
    QCoro::Task<QList<AudioDevice>> listing = listAudioDevices();
    const QList<AudioDevice> devices = co_await std::move(listing);
    // The pointer is tested first, since m_closed may not be read once the controller is gone.
    if (!self || m_closed)
        co_return;
    // The dialog opens only now that its rows are known; until then the slot and rows of an
    // earlier one stay as they were.
    m_audioDialogSlot = slot;
    m_audioDevices = audioDeviceRows(devices);
    Q_EMIT audioDialogChanged();
}

void MultiViewController::closeAudioDialog()
{
    if (m_audioDialogSlot < 0)
        return;
    m_audioDialogSlot = -1;
    Q_EMIT audioDialogChanged();
}

// ---- filling and emptying ----------------------------------------------------------------------

void MultiViewController::assignSlot(int slot, ContentItemPtr item, std::optional<QString> profileId,
                                     std::optional<QString> group)
{
    if (!validSlot(slot) || !item)
        return;
    tile(slot).assign(std::move(item), std::move(profileId), std::move(group));
    // Counted after the assignment, so 1 means that this slot is the only filled one, also when
    // its own item was just replaced.
    const auto filled = std::count_if(m_tiles.begin(), m_tiles.end(), [](MultiViewTile *t) { return t->hasItem(); });
    // The first slot filled is the one heard.
    if (filled == 1)
        setAudioFocusSlot(slot);
    scheduleSlotsSave();
}

void MultiViewController::clearSlot(int slot)
{
    if (!validSlot(slot))
        return;
    tile(slot).clear();
    scheduleSlotsSave();
}

void MultiViewController::clearAllSlots()
{
    for (MultiViewTile *tile : m_tiles)
        tile->clear();
    scheduleSlotsSave();
}

void MultiViewController::popOutSlot(int slot)
{
    if (!playingSlot(slot) || m_closed)
        return;
    const MultiViewTile &t = tile(slot);
    // The new window gets the slot's current volume and stored audio device, so both must be read
    // before the tile is marked as popped out.
    const QStringList arguments = popoutCommandLine({t.item()->name, t.item()->url, t.volume(), t.stored().audioDevice});
    if (!m_popoutLauncher || !m_popoutLauncher(arguments)) {
        // Nothing to tell the user: the slot goes on playing in the grid.
        qCWarning(lcMultiView).noquote() << "⚠️ Pop-out impossible à lancer:" << redactUrl(t.item()->url);
        return;
    }
    qCInfo(lcMultiView).noquote() << "🪟 Pop-out de l'emplacement" << slot + 1 << ":" << t.item()->name;
    // Going back to the grid also resumes the films and episodes that were paused behind this
    // tile. Left maximised, it would cover the others while taking no input itself.
    if (m_maximisedSlot == slot)
        toggleSlotMaximised(slot);
    tile(slot).markPoppedOut();
}

// Gives the account of that id, or the active one when the id is absent or cannot be found. The
// result is null when there is no app state or the active account cannot be read, so callers must
// test it.
ProfilePtr MultiViewController::profileOf(const std::optional<QString> &profileId) const
{
    StateContainer *container = openAppState();
    if (!container)
        return nullptr;
    if (profileId)
        if (Result<ProfilesNotifier *> profiles = container->read(profilesProvider))
            if (ProfilePtr found = (*profiles)->findById(*profileId))
                return found;
    // A playlist file opened in the picker, or an account deleted since: the active account.
    Result<ActiveProfileHolder *> active = container->read(activeProfileProvider);
    return active ? (*active)->value() : nullptr;
}

void MultiViewController::zapSlot(int slot, int step)
{
    // A slot that is not playing cannot be zapped, and the step must be exactly one either way.
    if (!playingSlot(slot) || (step != 1 && step != -1) || m_closed)
        return;
    zapSlotTask(slot, step);
}

QCoro::Task<> MultiViewController::zapSlotTask(int slot, int step)
{
    QPointer<MultiViewController> self(this);
    // Two zaps started before the first has its content both step from this item.
    const ContentItemPtr current = tile(slot).item();
    // The group stored with the slot comes before the item's own, so an episode zaps within the
    // group of its series. With neither, the group is empty and matches the items that have none.
    const std::optional<QString> group = tile(slot).stored().groupContext ? tile(slot).stored().groupContext : current->group;
    ProfilePtr profile = profileOf(tile(slot).stored().profileId);
    if (!profile)
        co_return;
    QCoro::Task<Result<ContentList>> loading = m_loader(std::move(profile));
    Result<ContentList> content = co_await std::move(loading);
    // The screen went, or the slot was emptied or given something else meanwhile.
    if (!self || m_closed || !content || !tile(slot).hasItem() || tile(slot).item()->id != current->id)
        co_return;
    ContentList kept = std::move(content).value();
    // A series is no stream: its episodes are picked in the picker, never zapped onto.
    std::erase_if(kept, [&](const ContentItemPtr &item) { return item->group != group || item->kind() == ItemKind::Series; });
    if (kept.empty())
        co_return;
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const ContentItemPtr &item) { return item->id == current->id; });
    // An item that is not in the list, such as an episode, counts as the first: forward then gives
    // the second entry and back the last.
    const int i = found == kept.end() ? 0 : int(found - kept.begin());
    const int n = int(kept.size());
    // Wraps round at both ends. With five items, one back from 0 gives -1 % 5 = -1, then 4; one on
    // from 4 gives 0. Adding n is needed because % keeps the sign in C++.
    const int next = ((i + step) % n + n) % n;
    tile(slot).playInstead(kept[std::size_t(next)]);
    scheduleSlotsSave();
}

// ---- the stored layout -------------------------------------------------------------------------

void MultiViewController::restoreSlots()
{
    // Works once. Until it has finished, m_restoring keeps scheduleSlotsSave from writing, so a
    // layout not yet read back cannot be replaced by empty slots.
    if (!m_restoring || m_closed)
        return;
    std::optional<BoxValue::List> stored;
    if (std::optional<Settings> settings = openAppSettings())
        stored = settings->value(SettingsKeys::multiviewSlots);
    DecodedMultiViewLayout decoded = decodeMultiViewLayout(stored);
    for (int j = 0; j < MultiViewSlotCount; ++j)
        tile(j).restore(std::move(decoded.layout[std::size_t(j)]));
    // Unreadable entries stay empty; the next change saves over them.
    m_restoring = false;
    Q_EMIT restoringChanged();
}

void MultiViewController::scheduleSlotsSave()
{
    // While one save is pending, further changes need no other: saveSlots reads the tiles when it
    // runs, and so picks up the latest state.
    if (m_restoring || m_savePending || m_closed)
        return;
    m_savePending = true;
    // Every change of one event is saved once.
    QTimer::singleShot(0, this, &MultiViewController::saveSlots);
}

void MultiViewController::saveSlots()
{
    // Cleared before the early return below, so that a failure to open the settings does not block
    // later saves.
    m_savePending = false;
    std::optional<Settings> settings = openAppSettings();
    if (!settings)
        return;
    // The whole layout is written each time, empty slots included, which is how a cleared slot is
    // forgotten.
    MultiViewLayout layout;
    for (int j = 0; j < MultiViewSlotCount; ++j)
        layout[std::size_t(j)] = tile(j).stored();
    (void)settings->write(SettingsKeys::multiviewSlots, encodeMultiViewLayout(layout));
}

// ---- keys --------------------------------------------------------------------------------------

bool MultiViewController::onMultiViewKey(int qtKey, int modifiers, bool autoRepeat)
{
    // The result tells the caller whether the key was used. Once closed, no key is.
    if (m_closed)
        return false;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // A key mapped to an action counts as used even if the action does nothing in the present
    // state, as with info and menu.
    if (const std::optional<AppAction> action = playerActionForKey(currentKeyMapping(), qtKey, mods, autoRepeat)) {
        dispatchMultiViewAction(*action);
        return true;
    }
    // Holding a channel key down zaps once; each zap loads the account's content.
    if (autoRepeat)
        return false;
    switch (logicalKeyId(qtKey, mods)) {
    case LogicalKey::channelUp: zapSlot(m_audioFocusSlot, 1); return true;
    case LogicalKey::channelDown: zapSlot(m_audioFocusSlot, -1); return true;
    default: return false;
    }
}

void MultiViewController::setBarButton(int button)
{
    if (button == m_barButton)
        return;
    m_barButton = button;
    Q_EMIT barButtonChanged();
}

// Gives the bar the first say over an action. True means it was used up here; false passes it on
// to the grid, as happens with play/pause and the page keys even while the bar is active.
bool MultiViewController::routeToBar(AppAction action)
{
    const int j = m_audioFocusSlot;
    if (m_barButton < 0) {
        // Down from a tile that shows its bar goes into it, at its first button.
        if (action != AppAction::down || m_maximisedSlot >= 0 || !playingSlot(j))
            return false;
        setBarButton(BarPrevious);
        return true;
    }
    switch (action) {
    // The ends do not wrap: left on the first button stays there, and so does right on the last.
    case AppAction::left: setBarButton(std::max<int>(BarPrevious, m_barButton - 1)); return true;
    case AppAction::right: setBarButton(std::min<int>(BarClose, m_barButton + 1)); return true;
    case AppAction::select: pressBarButton(j, m_barButton); return true;
    case AppAction::up:
    // While the bar is active, back does no more than leave it; the next back reaches the grid.
    case AppAction::back: setBarButton(-1); return true;
    case AppAction::down:
        // Below the bar lies the next row of tiles.
        setBarButton(-1);
        // From slot 1 this goes to slot 3. In the lower row there is nothing below, so down merely
        // leaves the bar.
        if (j < 2)
            setAudioFocusSlot(j + 2);
        return true;
    default: return false;
    }
}

// Leaving the bar is not done here: the connections made in the constructor see to it when the
// slot is maximised, emptied or popped out.
void MultiViewController::pressBarButton(int slot, int button)
{
    switch (BarButton(button)) {
    case BarPrevious: zapSlot(slot, -1); break;
    case BarNext: zapSlot(slot, 1); break;
    case BarDevice: openSlotAudioDialog(slot); break;
    case BarPopOut: popOutSlot(slot); break;
    case BarMaximise: toggleSlotMaximised(slot); break;
    case BarClose: clearSlot(slot); break;
    }
}

void MultiViewController::dispatchMultiViewAction(AppAction action)
{
    if (routeToBar(action))
        return;
    // The slots lie in two rows of two, 0 and 1 above 2 and 3. From 3, up gives 1 and left gives
    // 2; a move past the edge does nothing.
    const int j = m_audioFocusSlot;
    // A maximised tile has no visible neighbours, so up and down zap instead, and left and right
    // seek by ten seconds.
    const bool maximised = m_maximisedSlot >= 0;
    switch (action) {
    case AppAction::up:
        if (maximised)
            zapSlot(j, 1);
        else if (j >= 2)
            setAudioFocusSlot(j - 2);
        break;
    case AppAction::down:
        if (maximised)
            zapSlot(j, -1);
        else if (j < 2)
            setAudioFocusSlot(j + 2);
        break;
    case AppAction::left:
        if (maximised)
            seekSlotBy(j, -10);
        else if (j % 2 == 1)
            setAudioFocusSlot(j - 1);
        break;
    case AppAction::right:
        if (maximised)
            seekSlotBy(j, 10);
        else if (j % 2 == 0)
            setAudioFocusSlot(j + 1);
        break;
    // On an empty slot there is nothing to maximise, so select offers to fill it.
    case AppAction::select:
        if (tile(j).hasItem())
            toggleSlotMaximised(j);
        else
            openSourcePicker(j);
        break;
    // Goes back one level at a time: from the maximised tile to the grid, then out of the screen.
    case AppAction::back:
        if (maximised)
            toggleSlotMaximised(m_maximisedSlot);
        else
            close();
        break;
    case AppAction::playPause: tile(j).session().togglePlayback(); break;
    case AppAction::pageUp: zapSlot(j, 1); break;
    case AppAction::pageDown: zapSlot(j, -1); break;
    case AppAction::info:
    case AppAction::menu: break;
    }
}

// ---- the source picker -------------------------------------------------------------------------

// What the picker shows of one account: its groups, the chosen group's items and the episodes
// of a series.
void MultiViewController::clearPickerContent()
{
    // Emits nothing: each caller resets more state around this call and emits pickerChanged once
    // at the end.
    m_pickerEpisodeView = false;
    m_pickerEpisodesLoading = false;
    m_pickerSeries.reset();
    m_pickerItems.clear();
    m_pickerGroups.clear();
    m_pickerGroup.clear();
}

void MultiViewController::openSourcePicker(int slot)
{
    if (!validSlot(slot) || m_closed)
        return;
    // The slot being filled becomes the one heard, even if the picker is closed without a choice.
    setAudioFocusSlot(slot);
    m_pickerSlot = slot;
    ++m_pickerGeneration; // nothing loaded for an earlier opening shows
    m_pickerProfiles.clear();
    m_pickerProfile.reset();
    clearPickerContent();
    if (StateContainer *container = openAppState())
        if (Result<ProfilesNotifier *> profiles = container->read(profilesProvider))
            m_pickerProfiles = (*profiles)->value();
    // Shows the picker with its accounts before any content is there. Without an active account it
    // stays open and empty, and a playlist file can still be opened in it.
    Q_EMIT pickerChanged();
    if (ProfilePtr active = profileOf(std::nullopt))
        loadPickerSource(std::move(active));
}

QStringList MultiViewController::pickerProfiles() const
{
    QStringList names;
    for (const ProfilePtr &profile : m_pickerProfiles)
        names << profile->name;
    return names;
}

// Gives -1 before an account is chosen, and also for an opened playlist file, whose account is not
// among the listed ones.
int MultiViewController::pickerProfileIndex() const
{
    if (!m_pickerProfile)
        return -1;
    const auto found = std::find_if(m_pickerProfiles.cbegin(), m_pickerProfiles.cend(),
                                    [&](const ProfilePtr &p) { return p->id == m_pickerProfile->id; });
    return found == m_pickerProfiles.cend() ? -1 : int(found - m_pickerProfiles.cbegin());
}

void MultiViewController::selectPickerProfile(int row)
{
    // The row already shown is not loaded again. After a playlist file no row counts as shown, so
    // any account can be chosen.
    if (m_pickerSlot < 0 || row < 0 || row >= int(m_pickerProfiles.size()) || row == pickerProfileIndex())
        return;
    loadPickerSource(m_pickerProfiles[std::size_t(row)]);
}

void MultiViewController::openPickerPlaylistFile(const QUrl &file)
{
    if (m_pickerSlot < 0 || !file.isValid() || file.isEmpty())
        return;
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    // Each file opened is an account of its own, for as long as the picker is open.
    auto temporary = std::make_shared<Profile>(QStringLiteral("temp_%1").arg(QDateTime::currentMSecsSinceEpoch()),
                                               QStringLiteral("Fichier M3U"), QString(), QString(), QString(), path);
    // Remembered so that closing the picker, or the destructor, can drop the content loaded under
    // this id.
    m_pickerTemporaryIds << temporary->id;
    loadPickerSource(std::move(temporary));
}

// Fills the picker's slot with an address typed by hand. False means nothing was changed: no
// picker is open, the address is empty or there is no active account.
bool MultiViewController::addWebStream(const QString &name, const QString &url)
{
    if (m_pickerSlot < 0 || url.isEmpty())
        return false;
    const ProfilePtr active = profileOf(std::nullopt);
    if (!active)
        return false;
    // Copied because closeSourcePicker sets m_pickerSlot to -1 before the slot is filled.
    const int slot = m_pickerSlot;
    const QString web = QStringLiteral("Web");
    auto item = makeContentItem(QStringLiteral("web_%1").arg(QDateTime::currentMSecsSinceEpoch()),
                                name.isEmpty() ? web : name, web, url, std::nullopt, std::nullopt,
                                ExtraMap{{QStringLiteral("type"), QStringLiteral("camera")}});
    closeSourcePicker();
    assignSlot(slot, std::move(item), active->id, web);
    return true;
}

void MultiViewController::importPickerPlaylistFile()
{
    if (m_pickerSlot < 0)
        return;
    if (!m_dialogs)
        m_dialogs = std::make_shared<QuickFileDialogs>(this);
    importPlaylistTask();
}

QCoro::Task<> MultiViewController::importPlaylistTask()
{
    // Held here so the chooser outlives this controller while it is open.
    std::shared_ptr<FileDialogs> chooser = m_dialogs;
    QPointer<MultiViewController> self(this);
    QCoro::Task<std::optional<QString>> picking = chooser->pickFile({QStringLiteral("M3U (*.m3u *.m3u8 *.txt)")});
    std::optional<QString> chosen = co_await std::move(picking);
    // If the picker was closed while the chooser was open, openPickerPlaylistFile ignores the
    // file.
    if (!self || !chosen)
        co_return;
    openPickerPlaylistFile(QUrl::fromLocalFile(*chosen));
}

QCoro::Task<> MultiViewController::loadPickerSource(ProfilePtr profile)
{
    QPointer<MultiViewController> self(this);
    // A new number makes the earlier loads stale. If account A loads as 4 and B is then asked for
    // as 5, A's result finds 5 in the member and is dropped, whichever arrives first.
    const quint64 generation = ++m_pickerGeneration;
    // Kept before the pointer is moved into the loader below.
    m_pickerProfile = profile;
    m_pickerLoading = true;
    clearPickerContent();
    Q_EMIT pickerChanged();

    QCoro::Task<Result<ContentList>> loading = m_loader(std::move(profile));
    Result<ContentList> content = co_await std::move(loading);
    // The picker closed, or another account was asked for meanwhile: that one shows.
    if (!self || m_pickerSlot < 0 || generation != m_pickerGeneration)
        co_return;
    m_pickerLoading = false;
    // On failure the items stay empty, as cleared above, and the picker shows no groups rather
    // than those of the previous account.
    if (content)
        m_pickerItems = std::move(content).value();
    QStringList groups;
    for (const ContentItemPtr &item : m_pickerItems)
        groups << item->group.value_or(NoGroup);
    groups.removeDuplicates();
    // By character codes, upper case first.
    std::sort(groups.begin(), groups.end());
    m_pickerGroups = groups;
    const auto france = std::find_if(groups.cbegin(), groups.cend(),
                                     [](const QString &g) { return g.toUpper().contains(u"FRANCE"); });
    // The groups are sorted by now, so the first match in that order wins, else the first group.
    // With no groups at all, value(0) gives an empty string where an index would be out of range.
    m_pickerGroup = france != groups.cend() ? *france : groups.value(0);
    Q_EMIT pickerChanged();
}

void MultiViewController::selectPickerGroup(const QString &group)
{
    // While an account is loading the group list is empty, so no group gets past this test and the
    // new generation below cannot drop the account's own load.
    if (m_pickerSlot < 0 || group == m_pickerGroup || !m_pickerGroups.contains(group))
        return;
    m_pickerGroup = group;
    // Another group shows its own channels: a series' episodes, shown or still loading, go.
    if (m_pickerEpisodeView || m_pickerEpisodesLoading) {
        // Makes an episode load under way stale, or it would open its series over the newly chosen
        // group.
        ++m_pickerGeneration;
        m_pickerEpisodeView = false;
        m_pickerEpisodesLoading = false;
        m_pickerSeries.reset();
    }
    Q_EMIT pickerChanged();
}

// The row numbers of the picker are positions in this list. The names, the series flags and
// pickChannel all use it, so they agree as long as it filters and orders the items in one place.
ContentList MultiViewController::pickerGroupItems() const
{
    ContentList items;
    for (const ContentItemPtr &item : m_pickerItems)
        if (item->group.value_or(NoGroup) == m_pickerGroup)
            items.push_back(item);
    return items;
}

QStringList MultiViewController::pickerChannels() const
{
    QStringList names;
    for (const ContentItemPtr &item : pickerGroupItems())
        names << item->name;
    return names;
}

QList<bool> MultiViewController::pickerSeriesRows() const
{
    QList<bool> rows;
    for (const ContentItemPtr &item : pickerGroupItems())
        rows << (item->kind() == ItemKind::Series);
    return rows;
}

QString MultiViewController::pickerSeriesName() const
{
    return m_pickerSeries ? m_pickerSeries->series()->name : QString();
}

QStringList MultiViewController::pickerEpisodes() const
{
    return m_pickerSeries ? m_pickerSeries->rowTexts() : QStringList();
}

void MultiViewController::pickChannel(int row)
{
    const ContentList items = pickerGroupItems();
    if (m_pickerSlot < 0 || row < 0 || row >= int(items.size()))
        return;
    // The slot, item and account id are copied out first, since closeSourcePicker resets the state
    // they come from.
    const int slot = m_pickerSlot;
    const ContentItemPtr item = items[std::size_t(row)];
    // A series fills no slot yet: the picker stays open and its episodes are loaded for a second
    // choice.
    if (item->kind() == ItemKind::Series) {
        loadPickerEpisodes(item);
        return;
    }
    const std::optional<QString> profileId =
        m_pickerProfile ? std::optional<QString>(m_pickerProfile->id) : std::nullopt;
    closeSourcePicker();
    // Zapping steps through the item's own group (none for an item listed under "Autre").
    assignSlot(slot, item, profileId, item->group);
}

QCoro::Task<> MultiViewController::loadPickerEpisodes(ContentItemPtr series)
{
    QPointer<MultiViewController> self(this);
    // Shares the counter with the account loads, so choosing another account drops this load, and
    // so does choosing another series.
    const quint64 generation = ++m_pickerGeneration;
    StateContainer *container = openAppState();
    if (!container)
        co_return;
    m_pickerEpisodesLoading = true;
    Q_EMIT pickerChanged();

    // The series page's own load: the account is the series item's, so a series of one
    // account is never asked of another account's server.
    QCoro::Task<SeriesEpisodeLoad> loading = loadSeriesEpisodes(series, Settings::of(*container));
    SeriesEpisodeLoad load = co_await std::move(loading);
    // The picker closed, or another account or series was asked for meanwhile: that one shows.
    if (!self || m_pickerSlot < 0 || generation != m_pickerGeneration)
        co_return;
    m_pickerEpisodesLoading = false;
    std::optional<PickerEpisodes> episodes = PickerEpisodes::from(series, std::move(load));
    // With no episodes the picker goes on showing what it did before, with the loading state
    // ended.
    if (!episodes) {
        qCInfo(lcMultiView).noquote() << "ℹ️ Multi-vue: aucun épisode pour" << series->name;
        Q_EMIT pickerChanged();
        co_return;
    }
    // The series is set before the view is signalled, because pickerEpisodes and pickerSeriesName
    // read from it.
    m_pickerSeries = std::move(episodes);
    m_pickerEpisodeView = true;
    Q_EMIT pickerChanged();
}

void MultiViewController::pickEpisode(int row)
{
    if (m_pickerSlot < 0 || !m_pickerEpisodeView || !m_pickerSeries)
        return;
    // A row without an episode gives null and leaves the picker open.
    const ContentItemPtr item = m_pickerSeries->itemAt(row);
    if (!item)
        return;
    const int slot = m_pickerSlot;
    const std::optional<QString> profileId =
        m_pickerProfile ? std::optional<QString>(m_pickerProfile->id) : std::nullopt;
    // Read before the picker closes, which discards the series.
    const std::optional<QString> group = m_pickerSeries->series()->group;
    closeSourcePicker();
    // Zapping then steps through the series' group, as it does for the series' neighbours.
    assignSlot(slot, item, profileId, group);
}

void MultiViewController::leavePickerEpisodes()
{
    if (!m_pickerEpisodeView)
        return;
    // Nothing is loaded again: the group's items are still held, and pickEpisode refuses rows
    // while this is false.
    m_pickerEpisodeView = false;
    Q_EMIT pickerChanged();
}

void MultiViewController::closeSourcePicker()
{
    if (m_pickerSlot < 0)
        return;
    // A slot of -1 is what marks the picker as closed, and the methods that choose or open
    // something in it test for that.
    m_pickerSlot = -1;
    // The slot test alone would not do: if the picker were opened again before an old load ended,
    // that load would fill the new one.
    ++m_pickerGeneration;
    // Playlist files were read for this picker only.
    for (const QString &id : std::as_const(m_pickerTemporaryIds))
        ProfileContent::instance().forget(id);
    // Emptied so that the destructor does not ask for the same ids to be dropped again.
    m_pickerTemporaryIds.clear();
    m_pickerLoading = false;
    m_pickerProfile.reset();
    m_pickerProfiles.clear();
    clearPickerContent();
    Q_EMIT pickerChanged();
}

} // namespace kelm
