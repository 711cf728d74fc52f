#include "core/accounts/profileactivation.h"

#include "core/logging.h"

namespace kelm {

namespace {

// Stands in until the catalogue loading is wired in, so that choosing an account says so
// instead of doing nothing.
class UnavailableProfileActivation final : public ProfileActivation {
public:
    QCoro::Task<Result<void>> activateSelectedProfiles(std::vector<ProfilePtr> chosen) override
    {
        qCWarning(lcCore).noquote() << "⚠️ Activation des profils: activation not available yet ("
                                           + QString::number(chosen.size()) + " profil(s))";
        co_return makeError(QStringLiteral("activation not available yet"));
    }
};

std::shared_ptr<ProfileActivation> &installed()
{
    static std::shared_ptr<ProfileActivation> activation;
    return activation;
}

} // namespace

std::shared_ptr<ProfileActivation> profileActivation()
{
    if (!installed())
        installed() = std::make_shared<UnavailableProfileActivation>();
    return installed();
}

void installProfileActivation(std::shared_ptr<ProfileActivation> activation)
{
    installed() = std::move(activation);
}

} // namespace kelm
