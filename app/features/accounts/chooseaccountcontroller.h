#pragma once

#include "core/profiles/profileactivation.h"
#include "features/accounts/accountcardmodel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kelm {

class StateContainer;

// What the account choice screen does: the card grid, the selection and multi-select mode,
// deleting, choosing (activation) and quitting. The screen only lays it out.
class ChooseAccountController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool hasProfiles READ hasProfiles NOTIFY profilesChanged)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString loadButtonLabel READ loadButtonLabel NOTIFY loadButtonChanged)
    Q_PROPERTY(bool loadButtonEnabled READ loadButtonEnabled NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int deletionCount READ deletionCount NOTIFY deletionCountChanged)

public:
    explicit ChooseAccountController(QObject *parent = nullptr);
    // Tests give their own container; the screen uses the process's one.
    explicit ChooseAccountController(StateContainer *container, QObject *parent = nullptr);
    ~ChooseAccountController() override;

    QAbstractItemModel *cards() { return &m_cards; }
    bool hasProfiles() const;
    bool multiSelect() const { return m_multiSelect; }
    int selectedCount() const { return int(m_selection.size()); }
    QSet<QString> selection() const { return m_selection; }
    // "CHARGER LES PROFILS (2)" in the current language.
    QString loadButtonLabel() const;
    bool loadButtonEnabled() const { return !m_selection.isEmpty(); }
    // True while an activation runs; the screen takes no input meanwhile.
    bool busy() const { return m_busy; }

    Q_INVOKABLE bool isSelected(const QString &profileId) const { return m_selection.contains(profileId); }

    // Outside multi-select: choose exactly this account. In multi-select: toggle it.
    Q_INVOKABLE void onProfileCardTap(const QString &profileId);
    // Long press: multi-select on, with this account selected (it stays selected).
    Q_INVOKABLE void startProfileMultiSelect(const QString &profileId);
    // Selects or unselects; the last one unselected ends multi-select.
    Q_INVOKABLE void toggleProfileSelection(const QString &profileId);
    // Escape in multi-select mode: nothing selected, back to single choice.
    Q_INVOKABLE void leaveMultiSelect();
    // The multi-select button: activates the selection.
    Q_INVOKABLE void loadSelectedProfiles();
    // Deletes the account; refused while its card's delete button is hidden. Not awaited, no
    // confirmation; a failed write shows in the red message bar.
    Q_INVOKABLE void deleteProfile(const QString &profileId);
    // The card's delete button, pressed with the pointer. After a deletion the next card slides
    // under the pointer with its own delete button: that button stays inert for
    // `deletionGuardMs` unless the pointer has left it since. `leftAtDeletion` is the
    // deletionCount the button saw when the pointer last left it (-1: never). True when deleted.
    Q_INVOKABLE bool deleteProfileByPointer(const QString &profileId, int leftAtDeletion);
    // Deletions so far; a delete button notes it when the pointer leaves it.
    int deletionCount() const { return m_deletionCount; }
    // A screen action that reached the screen: back leaves multi-select. True when answered.
    Q_INVOKABLE bool handleAction(int action);
    // Ends the process with exit code 0 through the event loop, so queued writes are flushed.
    Q_INVOKABLE void quit();

    void setActivation(std::shared_ptr<ProfileActivation> activation) { m_activation = std::move(activation); }
    void setExitFunction(std::function<void(int)> exit) { m_exit = std::move(exit); }
    // A monotonic clock in milliseconds, for the delete guard.
    void setMonotonicClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }

    static constexpr qint64 deletionGuardMs = 500;

Q_SIGNALS:
    void profilesChanged();
    void selectionChanged();
    void loadButtonChanged();
    void busyChanged();
    void deletionCountChanged();
    // Activation failed: `message` is the text of the red message bar.
    void activationFailed(const QString &message);
    void activationSucceeded();

private:
    void watchState();
    void syncProfiles();
    void selectionUpdated();
    void setBusy(bool busy);
    QCoro::Task<> activateSelection();

    QPointer<StateContainer> m_container;
    AccountCardModel m_cards;
    QSet<QString> m_selection;
    bool m_multiSelect = false;
    bool m_busy = false;
    std::shared_ptr<ProfileActivation> m_activation;
    std::function<void(int)> m_exit;
    std::function<qint64()> m_nowMs;
    int m_deletionCount = 0;
    qint64 m_lastDeletionMs = 0;
};

} // namespace kelm
