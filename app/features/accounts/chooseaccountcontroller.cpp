/*
 * Holds the selection, the multi-select mode and the busy flag of the account grid, and turns taps
 * into activations or deletions. Lists from the store reach the cards through syncProfiles, and
 * selection changes through selectionUpdated. Activation is a coroutine that raises the busy flag;
 * until it ends, taps, selection changes and deletions return early. Deletions are not awaited, so
 * a card goes only when the store gives a new list.
 */
#include "features/accounts/chooseaccountcontroller.h"

#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "core/navigation/writefailure.h"
#include "core/profiles/profilesnotifier.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "features/accounts/logging.h"

#include "core/startup/applicationexit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <exception>

namespace kelm {

ChooseAccountController::ChooseAccountController(QObject *parent)
    : ChooseAccountController(StateContainer::current(), parent)
{
}

// The exit function and the clock are defaults that the setters can replace. The clock is
// monotonic, so a change of the system time does not disturb the delete guard.
ChooseAccountController::ChooseAccountController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container), m_exit([](int code) { exitApplication(code); }),
      m_nowMs([] { return QDeadlineTimer::current().deadline(); })
{
    if (!m_container)
        qCWarning(lcAccounts) << "⚠️ Écran des comptes sans conteneur d'état";
    watchState();
    syncProfiles();
}

ChooseAccountController::~ChooseAccountController() = default;

void ChooseAccountController::watchState()
{
    if (!m_container)
        return;
    m_container->watch(profilesProvider, this, [this] { syncProfiles(); });
    m_container->watch(languageProvider, this, [this] { Q_EMIT loadButtonChanged(); });
}

void ChooseAccountController::syncProfiles()
{
    // Without a container the list stays empty, and so does the grid.
    ProfileList profiles;
    if (m_container)
        profiles = m_container->get(profilesProvider).value();
    m_cards.setProfiles(std::move(profiles));
    m_cards.setSelection(m_selection, m_multiSelect);
    Q_EMIT profilesChanged();
}

bool ChooseAccountController::hasProfiles() const
{
    // The add card is counted only beside accounts, so the row count is either 0 or at least 2.
    return m_cards.rowCount() > 0;
}

QString ChooseAccountController::loadButtonLabel() const
{
    const QString language = m_container ? m_container->get(languageProvider).value() : SettingsKeys::appLanguage.fallback;
    return translate(language, QStringLiteral("load_multi_profiles")) + QStringLiteral(" (")
           + QString::number(m_selection.size()) + QStringLiteral(")");
}

// The cards are updated before the signals, so a handler that reads them sees the new selection.
// The load button has its own signal because its label also follows the language.
void ChooseAccountController::selectionUpdated()
{
    m_cards.setSelection(m_selection, m_multiSelect);
    Q_EMIT selectionChanged();
    Q_EMIT loadButtonChanged();
}

void ChooseAccountController::onProfileCardTap(const QString &profileId)
{
    if (m_busy)
        return;
    if (m_multiSelect) {
        toggleProfileSelection(profileId);
        return;
    }
    // Replaces the selection instead of adding to it: if activating A failed and B is tapped, only
    // B is activated.
    m_selection = {profileId};
    selectionUpdated();
    activateSelection();
}

void ChooseAccountController::startProfileMultiSelect(const QString &profileId)
{
    if (m_busy)
        return;
    m_multiSelect = true;
    m_selection.insert(profileId);
    selectionUpdated();
}

void ChooseAccountController::toggleProfileSelection(const QString &profileId)
{
    if (m_busy)
        return;
    // remove() both tests and unselects. From {A, B}, toggling A leaves {B} in multi-select;
    // toggling B then empties the set and ends the mode.
    if (m_selection.remove(profileId)) {
        if (m_selection.isEmpty())
            m_multiSelect = false;
    } else {
        m_selection.insert(profileId);
    }
    selectionUpdated();
}

void ChooseAccountController::leaveMultiSelect()
{
    if (m_busy || !m_multiSelect)
        return;
    m_multiSelect = false;
    m_selection.clear();
    selectionUpdated();
}

// Multi-select is not required: a selection kept after a failed activation can be loaded again
// from here.
void ChooseAccountController::loadSelectedProfiles()
{
    if (m_busy || m_selection.isEmpty())
        return;
    activateSelection();
}

void ChooseAccountController::deleteProfile(const QString &profileId)
{
    if (m_busy || m_multiSelect || m_selection.contains(profileId) || !m_container)
        return;
    ProfilesNotifier &store = m_container->get(profilesProvider);
    ProfilePtr profile = store.findById(profileId);
    if (!profile)
        return;
    // Time and count are set before the signal and the write, so the guard already holds when the
    // list changes. An unknown id returns earlier and leaves both untouched.
    m_lastDeletionMs = m_nowMs();
    ++m_deletionCount;
    Q_EMIT deletionCountChanged();
    // Not awaited: the grid follows the store's next list. A failure still reaches the user.
    reportWriteFailure(store.deleteProfile(std::move(profile)));
}

bool ChooseAccountController::deleteProfileByPointer(const QString &profileId, int leftAtDeletion)
{
    // Equal counts mean the pointer left the button after the latest deletion, so the press passes
    // at once. Otherwise, after a deletion at 1000 ms, a press at 1499 is refused and one at 1500
    // passes.
    const bool leftSince = leftAtDeletion == m_deletionCount;
    if (m_deletionCount > 0 && !leftSince && m_nowMs() - m_lastDeletionMs < deletionGuardMs)
        return false;
    // deleteProfile returns nothing, so a moved count is the sign that it accepted the request.
    // The write itself may still fail later.
    const int before = m_deletionCount;
    deleteProfile(profileId);
    return m_deletionCount != before;
}

bool ChooseAccountController::handleAction(int action)
{
    if (action == int(AppAction::back) && m_multiSelect && !m_busy) {
        leaveMultiSelect();
        return true;
    }
    return false;
}

void ChooseAccountController::quit()
{
    qCInfo(lcAccounts) << "👋 Quitter";
    // setExitFunction may have stored an empty function, and calling that would throw.
    if (m_exit)
        m_exit(0);
}

void ChooseAccountController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<> ChooseAccountController::activateSelection()
{
    if (!m_container)
        co_return;
    // The chosen accounts in the list's order, not in the order they were picked.
    std::vector<ProfilePtr> chosen;
    for (const ProfilePtr &p : m_container->get(profilesProvider).value())
        if (m_selection.contains(p->id))
            chosen.push_back(p);
    // Selected ids missing from the current list were dropped above. If none is left, the flag is
    // never raised and no signal is sent.
    if (chosen.empty())
        co_return;

    // This local copy keeps the activation alive while the coroutine is suspended, even if the
    // controller is destroyed.
    std::shared_ptr<ProfileActivation> activation = m_activation ? m_activation : profileActivation();
    QPointer<ChooseAccountController> self(this);
    setBusy(true);
    Result<void> outcome;
    try {
        QCoro::Task<Result<void>> activating = activation->activateSelectedProfiles(std::move(chosen));
        outcome = co_await activating;
    } catch (const std::exception &e) {
        // Exceptions become an error result, so the code below still lowers the busy flag;
        // otherwise the screen would stay locked.
        outcome = makeError(QString::fromUtf8(e.what()));
    } catch (...) {
        outcome = makeError(QStringLiteral("erreur inconnue"));
    }
    // No member may be touched after the co_await until this check has passed.
    if (!self)
        co_return; // the screen went while activation ran: nothing to show
    setBusy(false);
    if (outcome) {
        Q_EMIT activationSucceeded();
        co_return;
    }
    // The selection and mode stay as they were, so the user can try again at once.
    const QString message = QStringLiteral("Error: ") + outcome.errorMessage();
    navigator().showMessage(message, MessageKind::Error);
    Q_EMIT activationFailed(message);
}

} // namespace kelm
