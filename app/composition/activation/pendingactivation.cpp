/*
 * Answers an attempt to activate accounts with a fixed error and logs only how many were chosen;
 * nothing is loaded or opened.
 */
#include "composition/activation/pendingactivation.h"

#include "composition/logging.h"

namespace kelm {

namespace {

class PendingActivation final : public ProfileActivation {
public:
    QCoro::Task<Result<void>> activateSelectedProfiles(std::vector<ProfilePtr> chosen) override
    {
        qCWarning(lcApp).noquote() << "⚠️ Activation des profils: activation not available yet ("
                                          + QString::number(chosen.size()) + " profil(s))";
        // The co_return makes this a coroutine, so the error reaches the caller through the
        // awaited task.
        co_return makeError(QStringLiteral("activation not available yet"));
    }
};

} // namespace

std::shared_ptr<ProfileActivation> pendingActivation()
{
    return std::make_shared<PendingActivation>();
}

} // namespace kelm
