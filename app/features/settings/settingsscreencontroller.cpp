/*
 * Runs the settings screen's slow work as coroutines: saving, backup, restore, file choosing and
 * cache clearing. A save copies what the screen holds, storeEdits() writes the accounts and then
 * the settings, and reload() turns the result into guide addresses and content to load. The screen
 * may close during a wait, so coroutines that use the controller afterwards hold a QPointer to it
 * and test it first. m_busy keeps a save and a cache clearing from overlapping, and the restore's
 * folder question waits on a promise that answerRestoreFolders() or the destructor completes.
 */
#include "features/settings/settingsscreencontroller.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/guide/epgprovider.h"
#include "catalogue/views/favorites.h"
#include "core/backup/configbackup.h"
#include "core/box/boxstore.h"
#include "core/clock.h"
#include "core/input/appaction.h"
#include "core/navigation/featuretables.h"
#include "core/navigation/navigator.h"
#include "core/profiles/activeprofile.h"
#include "core/profiles/profilesnotifier.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "features/settings/logging.h"
#include "features/settings/settingschoices.h"
#include "ui/files/quickfiledialogs.h"

#include <QCoroFuture>

namespace kelm {

namespace {

namespace K = SettingsKeys;

// The text of an error raised by the backup: "Exception: " and its message.
QString errorText(const QString &message)
{
    // The callers put "Error: " in front, so a backup failing with "disk full" shows as "Error:
    // Exception: disk full".
    return QStringLiteral("Exception: ") + message;
}

// Gives a box write the same Task form as the other steps. The write is taken by value, so it
// lives in the coroutine's frame until it is done.
QCoro::Task<Result<void>> written(BoxWrite write)
{
    Result<void> done = co_await write;
    co_return done;
}

// What one save stores, taken from the screen when the button was pressed.
struct SaveInput {
    std::vector<ProfileEditorModel::Editor> editors;
    QStringList selectedIds;
    QString m3uUrl;
    QString epgUrl;
    QString recordingPath;
    QString localMediaPath;
};

// Steps of the save before the reload: the edited accounts, then the settings.
QCoro::Task<Result<std::vector<ProfilePtr>>> storeEdits(StateContainer *container, SaveInput input)
{
    // The steps run one after the other and the first failure ends them without undoing the
    // earlier ones: if the guide address cannot be stored, the account edits and the playlist
    // address already are.
    Result<ProfilesNotifier *> profiles = container->read(profilesProvider);
    if (!profiles)
        co_return profiles.error();
    QPointer<ProfilesNotifier> notifier(*profiles);
    std::vector<ProfilePtr> current;
    for (const ProfileEditorModel::Editor &e : input.editors) {
        const QString server = e.server.trimmed();
        // An empty server leaves the account as it was stored, whatever was typed as user name or
        // password. Accounts without a host pass through unchanged this way.
        if (server.isEmpty()) {
            current.push_back(e.profile);
            continue;
        }
        // The password is kept as typed: blanks can be part of it.
        const QString user = e.username.trimmed();
        // The profile is replaced by a new object with the same id, name and playlist address. Its
        // guide address is rebuilt from the edited values, so one stored earlier for this account
        // does not survive the save.
        auto rewritten = std::make_shared<Profile>(e.profile->id, e.profile->name, server, user, e.password,
                                                   e.profile->m3uUrl, xmltvUrlFor(server, user, e.password));
        // Tested on each turn, because the notifier may have gone while the previous account's
        // update was awaited.
        if (!notifier)
            co_return makeError(QStringLiteral("la liste des profils a été renouvelée"));
        QCoro::Task<Result<void>> updating = notifier->updateProfile(rewritten);
        Result<void> updated = co_await std::move(updating);
        if (!updated)
            co_return updated.error();
        // The active account sits in a holder of its own, which needs the new object too. It is
        // matched by id, as the pointers differ.
        ActiveProfileHolder &active = container->get(activeProfileProvider);
        if (active.value() && active.value()->id == rewritten->id)
            active.setActive(rewritten);
        current.push_back(rewritten);
    }

    const Settings settings = Settings::of(*container);
    QCoro::Task<Result<void>> w1 = written(settings.write(K::m3uUrl, input.m3uUrl.trimmed()));
    if (Result<void> r = co_await std::move(w1); !r)
        co_return r.error();
    QCoro::Task<Result<void>> w2 = written(settings.write(K::epgUrl, input.epgUrl.trimmed()));
    if (Result<void> r = co_await std::move(w2); !r)
        co_return r.error();
    // An empty recording folder is skipped and the stored one stays, whereas an empty media folder
    // removes its key below. That is how clearLocalMediaField() takes effect at the next save.
    if (!input.recordingPath.isEmpty()) {
        QCoro::Task<Result<void>> w3 = written(settings.write(K::recordingPath, input.recordingPath));
        if (Result<void> r = co_await std::move(w3); !r)
            co_return r.error();
    }
    BoxWrite local = input.localMediaPath.isEmpty() ? settings.remove(K::localMediaPath)
                                                    : settings.write(K::localMediaPath, input.localMediaPath);
    QCoro::Task<Result<void>> w4 = written(std::move(local));
    if (Result<void> r = co_await std::move(w4); !r)
        co_return r.error();
    QCoro::Task<Result<void>> w5 = written(settings.write(K::activeProfileIds, input.selectedIds));
    if (Result<void> r = co_await std::move(w5); !r)
        co_return r.error();
    // Edited and untouched accounts together, in the editors' order, so reload() works with the
    // new credentials without reading the notifier again.
    co_return current;
}

// The reload: the guide from the extra URL and the chosen accounts, then their content.
QCoro::Task<Result<void>> reload(StateContainer *container, std::vector<ProfilePtr> profiles, SaveInput input)
{
    QStringList urls;
    if (!input.epgUrl.isEmpty())
        urls << input.epgUrl.trimmed();
    // Follows the order of the accounts, not of the ticks: with accounts A, B, C and the ticks
    // made as C, A, the content is loaded for A, C.
    std::vector<ProfilePtr> chosen;
    for (const ProfilePtr &p : profiles)
        if (input.selectedIds.contains(p->id))
            chosen.push_back(p);
    for (const ProfilePtr &p : chosen) {
        // A guide address stored with the account wins over one built from its host. An account
        // with neither adds nothing to the list.
        if (p->epgUrl && !p->epgUrl->isEmpty())
            urls << *p->epgUrl;
        else if (!p->host.isEmpty())
            urls << xmltvUrlFor(p->host, p->username, p->password);
    }
    if (!urls.isEmpty()) {
        Result<EpgNotifier *> epg = container->read(epgProvider);
        if (!epg)
            co_return epg.error();
        (void)(*epg)->updateEpg(urls); // runs on its own; the save does not wait for it
    }
    Result<ContentListNotifier *> content = container->read(contentListProvider);
    if (!content)
        co_return content.error();
    // The single playlist counts only when no account is ticked; otherwise its address is stored
    // but plays no part in the reload. With neither a tick nor an address, loadSelectedProfiles()
    // gets an empty list.
    if (chosen.empty() && !input.m3uUrl.isEmpty()) {
        QCoro::Task<Result<void>> loading = (*content)->loadM3uFromUrl(input.m3uUrl);
        Result<void> loaded = co_await std::move(loading);
        co_return loaded;
    }
    QCoro::Task<Result<void>> loading = (*content)->loadSelectedProfiles(std::move(chosen), true);
    Result<void> loaded = co_await std::move(loading);
    if (!loaded)
        co_return loaded;
    // An account that could not be fetched kept its stored items: that is no success.
    const QStringList failed = (*content)->accountErrors();
    // Several failures become one message: "a" and "b" are shown as "a ; b".
    if (!failed.isEmpty())
        co_return makeError(failed.join(QStringLiteral(" ; ")));
    co_return loaded;
}

} // namespace

SettingsScreenController::SettingsScreenController(QObject *parent)
    : SettingsScreenController(StateContainer::current(), parent)
{
}

SettingsScreenController::SettingsScreenController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    // Without a container both calls return at once and the fields stay empty.
    loadSettingsFields();
    watchStores();
}

SettingsScreenController::~SettingsScreenController()
{
    // A restore waiting for the folder question ends without writing anything.
    if (m_folderAnswer) {
        // Finishing the promise resumes askRestoreFolders(), which would otherwise wait for ever.
        // The answer is nullopt and not false, because false still lets the restore go on with
        // this device's folders.
        m_folderAnswer->addResult(std::nullopt);
        m_folderAnswer->finish();
    }
}

void SettingsScreenController::watchStores()
{
    if (!m_container)
        return;
    // The text fields have no watch of their own, so a setting stored elsewhere does not overwrite
    // what the user is typing.
    m_container->watch(favoritesProvider, this, [this] { Q_EMIT favoritesChanged(); });
}

void SettingsScreenController::loadSettingsFields()
{
    if (!m_container)
        return;
    const Settings settings = Settings::of(*m_container);
    // These are working copies: setters and pickers change them, and the store sees them only in
    // saveSettings(). Loading again, as after a restore, discards edits that were not saved.
    m_m3uUrl = settings.value(K::m3uUrl);
    m_epgUrl = settings.value(K::epgUrl);
    m_recordingPath = settings.value(K::recordingPath);
    m_localMediaPath = settings.value(K::localMediaPath);
    Q_EMIT fieldsChanged();
}

void SettingsScreenController::loadProfileEditors()
{
    if (!m_container)
        return;
    Result<ProfilesNotifier *> profiles = m_container->read(profilesProvider);
    // A failed read counts as an empty list, and profilesLoaded still becomes true below, so a
    // screen waiting for it is not held up.
    const ProfileList list = profiles ? (*profiles)->value() : ProfileList();
    QStringList selected;
    const std::optional<QStringList> stored = Settings::of(*m_container).value(K::activeProfileIds);
    // A missing choice and an empty one are treated alike. If the user unticks every account and
    // saves, the next load therefore shows the active account ticked again.
    if (!stored || stored->isEmpty()) {
        if (const ProfilePtr &active = m_container->get(activeProfileProvider).value())
            selected << active->id;
    } else {
        selected = *stored; // ids of accounts that are gone are dropped by the model
    }
    m_profiles.load(list, selected);
    m_profilesLoaded = true;
    Q_EMIT profilesLoadedChanged();
}

void SettingsScreenController::setInitialTab(int tab)
{
    setCurrentTab(clampSettingsTab(tab));
}

void SettingsScreenController::setCurrentTab(int tab)
{
    // Clamped before the comparison, so a request outside the range that lands on the tab already
    // shown emits nothing.
    tab = clampSettingsTab(tab);
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    Q_EMIT currentTabChanged();
}

void SettingsScreenController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SettingsScreenController::setM3uUrl(const QString &text)
{
    if (text == m_m3uUrl)
        return;
    m_m3uUrl = text;
    Q_EMIT fieldsChanged();
}

void SettingsScreenController::setEpgUrl(const QString &text)
{
    if (text == m_epgUrl)
        return;
    m_epgUrl = text;
    Q_EMIT fieldsChanged();
}

int SettingsScreenController::favoritesCount() const
{
    if (!m_container)
        return 0;
    Result<FavoritesNotifier *> f = m_container->read(favoritesProvider);
    return f ? (*f)->count() : 0;
}

std::shared_ptr<FileDialogs> SettingsScreenController::sharedDialogs()
{
    // Made on first use only, so dialogs given through setFileDialogs() are kept.
    if (!m_dialogs)
        m_dialogs = std::make_shared<QuickFileDialogs>(this);
    return m_dialogs;
}

FileDialogs &SettingsScreenController::dialogs()
{
    return *sharedDialogs();
}

void SettingsScreenController::pickM3uFile()
{
    pickInto(0);
}

void SettingsScreenController::pickLocalMediaFolder()
{
    pickInto(1);
}

void SettingsScreenController::pickRecordingFolder()
{
    pickInto(2);
}

// Here 0 is the playlist file, 1 the media folder and 2 the recording folder. The number is used
// twice, once for the kind of dialog and once for the field that takes the answer, and the two
// must agree.
QCoro::Task<> SettingsScreenController::pickInto(int which)
{
    std::shared_ptr<FileDialogs> chooser = sharedDialogs();
    QPointer<SettingsScreenController> self(this);
    std::optional<QString> chosen;
    if (which == 0) {
        QCoro::Task<std::optional<QString>> asking = chooser->pickFile({QStringLiteral("M3U (*.m3u *.m3u8 *.txt)")});
        chosen = co_await std::move(asking);
    } else {
        QCoro::Task<std::optional<QString>> asking = chooser->pickFolder();
        chosen = co_await std::move(asking);
    }
    if (!self || !chosen)
        co_return;
    // The reference points into the controller, so it may be taken only after self has been
    // tested. A dialog closed without a choice has already returned above, with the field
    // unchanged.
    QString &field = which == 0 ? m_m3uUrl : which == 1 ? m_localMediaPath : m_recordingPath;
    field = *chosen;
    Q_EMIT fieldsChanged();
}

void SettingsScreenController::clearLocalMediaField()
{
    if (m_localMediaPath.isEmpty())
        return;
    m_localMediaPath.clear();
    Q_EMIT fieldsChanged();
}

void SettingsScreenController::save()
{
    // Dropping the returned task does not cancel it: a QCoro coroutine runs on by itself, and this
    // one reports its end through the navigator.
    saveSettings();
}

QCoro::Task<> SettingsScreenController::saveSettings()
{
    if (m_busy || !m_container)
        co_return;
    // Set before the first wait, so a second press of the button meets the test above and returns.
    setBusy(true);
    QPointer<SettingsScreenController> self(this);
    QPointer<StateContainer> container = m_container;
    // Copied up front, so typing or closing the screen while the writes run does not change what
    // this save stores.
    SaveInput input{m_profiles.editors(), m_profiles.selectedIds(), m_m3uUrl, m_epgUrl, m_recordingPath,
                    m_localMediaPath};

    // storeEdits() works on a copy because reload() needs the same input afterwards. The reload
    // starts only once every write has succeeded.
    QCoro::Task<Result<std::vector<ProfilePtr>>> storing = storeEdits(container, input);
    Result<std::vector<ProfilePtr>> stored = co_await std::move(storing);
    Result<void> outcome;
    if (!stored) {
        outcome = stored.error();
    } else {
        QCoro::Task<Result<void>> reloading = reload(container, std::move(*stored), std::move(input));
        outcome = co_await std::move(reloading);
    }
    // Logged before the test for a closed screen, so a failure leaves a trace even when no message
    // can be shown.
    if (!outcome)
        qCWarning(lcSettings).noquote() << "⚠️ Sauvegarde des réglages: " + outcome.errorMessage();
    if (!self || !container)
        co_return; // the screen has closed: no message, nothing of it touched
    // The message says what happened: a bare "OK" read as a mere acknowledgement.
    if (outcome)
        navigator().showMessage(translate(container->get(languageProvider).value(), QStringLiteral("settings_saved_msg")),
                                MessageKind::Success);
    else
        navigator().showMessage(QStringLiteral("Error: ") + outcome.errorMessage(), MessageKind::Error);
    setBusy(false);
}

void SettingsScreenController::exportConfig()
{
    onExportConfigPressed();
}

QCoro::Task<> SettingsScreenController::onExportConfigPressed()
{
    if (!m_container || !m_container->boxStore())
        co_return;
    QPointer<SettingsScreenController> self(this);
    QCoro::Task<Result<bool>> exporting =
        exportConfiguration(m_container->boxStore(), sharedDialogs(), systemClock());
    Result<bool> exported = co_await std::move(exporting);
    if (!self)
        co_return;
    // There are three outcomes: an error, true, which is confirmed, and false, which passes
    // without a message.
    if (!exported)
        navigator().showMessage(QStringLiteral("Error: ") + errorText(exported.errorMessage()), MessageKind::Error);
    else if (*exported)
        navigator().showMessage(QStringLiteral("OK"), MessageKind::Success);
}

void SettingsScreenController::restoreConfig()
{
    onRestoreConfirmed();
}

namespace {

// A finished task for a question that nobody is left to answer. Keeping it apart lets the lambda
// in onRestoreConfirmed() be a plain function: had it been a coroutine, its captured self would
// belong to the lambda object and not to the coroutine's frame, and could be gone on resuming.
QCoro::Task<std::optional<bool>> noAnswer()
{
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> SettingsScreenController::onRestoreConfirmed()
{
    if (!m_container || !m_container->boxStore())
        co_return;
    QPointer<SettingsScreenController> self(this);
    QPointer<StateContainer> container = m_container;
    RestoreFolderQuestion ask = [self](std::vector<RestoredFolder> folders) {
        if (!self)
            return noAnswer();
        return self->askRestoreFolders(std::move(folders));
    };
    QCoro::Task<Result<std::optional<RestoreReport>>> importing =
        importConfiguration(m_container->boxStore(), sharedDialogs(), std::move(ask));
    Result<std::optional<RestoreReport>> imported = co_await std::move(importing);
    if (!self || !container)
        co_return;
    if (!imported) {
        navigator().showMessage(QStringLiteral("Error: ") + errorText(imported.errorMessage()), MessageKind::Info);
        co_return;
    }
    // No error but no report either: nothing is announced and the screen keeps its fields and
    // ticks.
    if (!*imported)
        co_return;
    navigator().showMessage(restoreMessage(**imported, container->get(languageProvider).value()), MessageKind::Success);
    // The refreshes come before the two loads, which read the accounts and settings back through
    // the container and replace what the screen showed.
    container->refresh(profilesProvider);
    container->refresh(favoritesProvider);
    container->refresh(settingsProvider);
    loadSettingsFields();
    loadProfileEditors();
    Q_EMIT favoritesChanged();
}

QCoro::Task<std::optional<bool>> SettingsScreenController::askRestoreFolders(std::vector<RestoredFolder> folders)
{
    answerRestoreFolders(false); // a question still open is closed first
    const QString language = m_container ? m_container->get(languageProvider).value() : QStringLiteral("fr");
    QStringList lines{translate(language, QStringLiteral("restore_folders_body")), QString()};
    // A folder labelled Media with nothing set here and /b in the backup reads "Media : — → /b".
    // The three values go into one arg() call, which fills all markers in a single pass; chained
    // calls would also replace a "%2" that happens to be part of a path.
    for (const RestoredFolder &f : folders)
        lines << QStringLiteral("%1 : %2 → %3")
                     .arg(restoreFolderLabel(f.key, language), f.current.isEmpty() ? QStringLiteral("—") : f.current,
                          f.restored.isEmpty() ? QStringLiteral("—") : f.restored);
    m_restoreFoldersText = lines.join(QLatin1Char('\n'));
    m_folderAnswer = std::make_shared<QPromise<std::optional<bool>>>();
    m_folderAnswer->start();
    // Taken before the signals, because a slot may answer at once, and answerRestoreFolders() then
    // empties m_folderAnswer.
    QFuture<std::optional<bool>> answer = m_folderAnswer->future();
    Q_EMIT restoreFoldersChanged();
    Q_EMIT restoreFoldersRequested();
    // The controller may be gone when this resumes: nothing of it is touched after.
    const std::optional<bool> given = co_await answer;
    co_return given;
}

void SettingsScreenController::answerRestoreFolders(bool takeThem)
{
    // The member is emptied first, since finishing the promise may resume the restore straight
    // away. A second answer finds null and returns.
    std::shared_ptr<QPromise<std::optional<bool>>> promise = std::exchange(m_folderAnswer, nullptr);
    if (!promise)
        return;
    m_restoreFoldersText.clear();
    Q_EMIT restoreFoldersChanged();
    promise->addResult(std::optional<bool>(takeThem));
    promise->finish();
}

void SettingsScreenController::clearFavourites()
{
    if (!m_container)
        return;
    if (Result<FavoritesNotifier *> f = m_container->read(favoritesProvider)) {
        (*f)->clearFavourites();
        navigator().showMessage(QStringLiteral("OK"), MessageKind::Success);
    }
}

void SettingsScreenController::clearCache()
{
    clearCacheConfirmed();
}

QCoro::Task<> SettingsScreenController::clearCacheConfirmed()
{
    if (m_busy || !m_container || !m_container->boxStore())
        co_return;
    setBusy(true);
    QPointer<SettingsScreenController> self(this);
    QPointer<StateContainer> container = m_container;
    QStringList ids;
    // All known accounts count here, ticked or not. If they cannot be read, the list handed on is
    // empty.
    if (Result<ProfilesNotifier *> profiles = m_container->read(profilesProvider))
        for (const ProfilePtr &p : (*profiles)->value())
            ids << p->id;
    QCoro::Task<Result<void>> clearing = clearContentCache(m_container->boxStore(), ids);
    Result<void> cleared = co_await std::move(clearing);
    // Depends on the container but not on the screen: the stored content is gone even if the user
    // has left, so both providers are refreshed regardless.
    if (cleared && container) {
        container->refresh(contentListProvider);
        container->refresh(epgProvider);
    }
    if (!cleared)
        qCWarning(lcSettings).noquote() << "⚠️ Vidage du cache: " + cleared.errorMessage();
    if (!self || !container)
        co_return;
    if (cleared)
        navigator().showMessage(translate(container->get(languageProvider).value(), QStringLiteral("cache_cleared_msg")),
                                MessageKind::Success);
    else
        navigator().showMessage(QStringLiteral("Error: ") + cleared.errorMessage(), MessageKind::Info);
    setBusy(false);
}

bool SettingsScreenController::handleAction(int action)
{
    // False tells the caller that the action was not used here.
    if (action != int(AppAction::back))
        return false;
    navigator().pop();
    return true;
}

QUrl SettingsScreenController::providedPage(int tab) const
{
    // The first page registered for a tab wins if there are several.
    for (const SettingsTabPage &page : featureTables().settingsTabPages)
        if (int(page.tab) == tab)
            return page.page;
    return {};
}

} // namespace kelm
