/*
 * Keeps the process-wide profile activation in a function-local static that
 * installProfileActivation replaces. Asking for it while the slot is null puts in a fallback,
 * which logs how many profiles were chosen and returns an error.
 */
#include "core/profiles/profileactivation.h"

#include "core/logging.h"

namespace kelm {

namespace {

// Where no composition installed one (tools, tests of the core alone): choosing says so.
class MissingProfileActivation final : public ProfileActivation {
public:
    QCoro::Task<Result<void>> activateSelectedProfiles(std::vector<ProfilePtr> chosen) override
    {
        qCWarning(lcCore).noquote() << "⚠️ Activation des profils: aucune activation installée ("
                                           + QString::number(chosen.size()) + " profil(s))";
        co_return makeError(QStringLiteral("no activation installed"));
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
        installed() = std::make_shared<MissingProfileActivation>();
    // A shared owner: a caller that holds it across a co_await keeps the object alive if another
    // is installed meanwhile.
    return installed();
}

void installProfileActivation(std::shared_ptr<ProfileActivation> activation)
{
    installed() = std::move(activation);
}

} // namespace kelm
