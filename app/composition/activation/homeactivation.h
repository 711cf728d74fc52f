#pragma once

#include "core/profiles/profileactivation.h"

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>

namespace kelm {

class StateContainer;

// How long the loading dialog shows before the loading starts, so that it is drawn first.
inline constexpr std::chrono::milliseconds ActivationDialogDelay{100};

// The guide address of an account: its own guide address when set, else for a server account
// the server's xmltv.php with user name and password (percent-encoded where the URL needs
// it); none otherwise.
QString accountGuideAddress(const Profile &profile);
// The guide addresses of the accounts in their order, those without one left out.
QStringList guideAddresses(const std::vector<ProfilePtr> &profiles);

// The activation of chosen accounts: the first becomes the active one and its source goes to
// the settings; under the modal loading dialog every chosen account loads into one merged
// content list, their guides start loading, and the home screen takes the account screen's
// place. A failure closes the dialog and comes back as the error, without any password of
// the chosen accounts in its text; the account screen then stays as it was.
class HomeActivation final : public ProfileActivation {
public:
    explicit HomeActivation(StateContainer &container);

    QCoro::Task<Result<void>> activateSelectedProfiles(std::vector<ProfilePtr> chosen) override;

private:
    QPointer<StateContainer> m_container;
};

std::shared_ptr<ProfileActivation> homeActivation(StateContainer &container);

} // namespace kelm
