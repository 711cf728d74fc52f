#include "composition/activation/homeactivation.h"

#include "catalogue/contentlist/contentlistnotifier.h"
#include "catalogue/guide/epgprovider.h"
#include "catalogue/xtream/xtreamurls.h"
#include "composition/activation/profileloading.h"
#include "composition/logging.h"
#include "core/http/httpclient.h"
#include "core/navigation/navigator.h"
#include "core/profiles/activeprofile.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPromise>

#include <exception>

namespace kelm {

namespace {

QCoro::Task<Result<void>> awaitWrite(BoxWrite write)
{
    const Result<void> written = co_await std::move(write);
    co_return written;
}

// The first chosen account's source, as the user typed it, for the screens that read it.
QCoro::Task<Result<void>> writeSource(Settings settings, ProfilePtr profile)
{
    if (!profile->host.isEmpty()) {
        for (BoxWrite write : {settings.write(SettingsKeys::xtreamHost, profile->host),
                               settings.write(SettingsKeys::xtreamUser, profile->username),
                               settings.write(SettingsKeys::xtreamPass, profile->password)}) {
            QCoro::Task<Result<void>> writing = awaitWrite(std::move(write));
            const Result<void> written = co_await std::move(writing);
            if (!written)
                co_return written;
        }
        co_return Result<void>();
    }
    QCoro::Task<Result<void>> writing = awaitWrite(settings.write(SettingsKeys::m3uUrl, profile->m3uUrl.value_or(QString())));
    co_return co_await std::move(writing);
}

// The load of the chosen accounts or the dialog's cancel, whichever comes first. After a cancel
// the load runs on to its requests' deadlines, superseded: it neither stores nor publishes.
struct LoadOrCancel {
    QPromise<void> settled;
    std::optional<Result<void>> loaded;
    bool cancelled = false;

    void settle()
    {
        if (!settled.future().isFinished())
            settled.finish();
    }
};

QCoro::Task<> runLoad(std::shared_ptr<LoadOrCancel> race, QPointer<ContentListNotifier> content,
                      std::vector<ProfilePtr> chosen)
{
    Result<void> loaded = makeError(QStringLiteral("conteneur d'état disparu"));
    try {
        if (content) {
            QCoro::Task<Result<void>> loading = content->loadSelectedProfiles(std::move(chosen), false);
            loaded = co_await std::move(loading);
        }
    } catch (const std::exception &e) {
        loaded = makeError(QString::fromUtf8(e.what()));
    }
    race->loaded = std::move(loaded);
    race->settle();
}

QStringList secretsOf(const std::vector<ProfilePtr> &profiles)
{
    QStringList secrets;
    for (const ProfilePtr &p : profiles)
        if (!p->password.isEmpty())
            secrets << p->password;
    return secrets;
}

} // namespace

QString accountGuideAddress(const Profile &profile)
{
    if (profile.epgUrl && !profile.epgUrl->isEmpty())
        return *profile.epgUrl;
    if (profile.host.isEmpty())
        return {};
    return xtreamXmltvUrl(makeXtreamAccount(profile.host, profile.username, profile.password));
}

QStringList guideAddresses(const std::vector<ProfilePtr> &profiles)
{
    QStringList addresses;
    for (const ProfilePtr &p : profiles) {
        const QString address = accountGuideAddress(*p);
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

HomeActivation::HomeActivation(StateContainer &container) : m_container(&container) {}

QCoro::Task<Result<void>> HomeActivation::activateSelectedProfiles(std::vector<ProfilePtr> chosen)
{
    if (chosen.empty() || !m_container)
        co_return Result<void>();
    QPointer<StateContainer> container = m_container;
    const ProfilePtr first = chosen.front();
    container->get(activeProfileProvider).setActive(first);

    // Failures before the dialog shows leave the account screen as it is, with the reason.
    QCoro::Task<Result<void>> writing = writeSource(Settings::of(*container), first);
    const Result<void> written = co_await std::move(writing);
    if (!written)
        co_return makeError(maskSecrets(written.errorMessage(), secretsOf(chosen)));

    ProfileLoading::instance().show();
    QCoro::Task<> drawing = QCoro::sleepFor(ActivationDialogDelay);
    co_await std::move(drawing);

    Result<void> loaded = makeError(QStringLiteral("conteneur d'état disparu"));
    if (container) {
        Result<ContentListNotifier *> content = container->read(contentListProvider);
        if (!content) {
            loaded = content.error();
        } else {
            auto race = std::make_shared<LoadOrCancel>();
            race->settled.start();
            QObject listening;
            QObject::connect(&ProfileLoading::instance(), &ProfileLoading::cancelRequested, &listening,
                             [race, notifier = QPointer<ContentListNotifier>(*content)] {
                                 race->cancelled = true;
                                 if (notifier)
                                     notifier->cancelLoad();
                                 race->settle();
                             });
            runLoad(race, *content, chosen); // not awaited: a cancel does not wait for it
            QFuture<void> settled = race->settled.future();
            co_await settled;
            if (race->cancelled) {
                ProfileLoading::instance().close();
                qCInfo(lcApp).noquote() << "⏹️ Activation annulée: la liste enregistrée reste";
                co_return makeError(QStringLiteral("Chargement annulé"));
            }
            loaded = std::move(*race->loaded);
        }
    }
    if (!loaded || !container) {
        ProfileLoading::instance().close();
        const QString message = maskSecrets(loaded ? QStringLiteral("conteneur d'état disparu") : loaded.errorMessage(),
                                            secretsOf(chosen));
        qCWarning(lcApp).noquote() << "❌ Activation: " + message;
        co_return makeError(message);
    }

    const QStringList guides = guideAddresses(chosen);
    if (!guides.isEmpty())
        if (Result<EpgNotifier *> guide = container->read(epgProvider))
            (*guide)->updateEpg(guides); // runs on after the home screen opens

    ProfileLoading::instance().close();
    navigator().replace(Routes::home());
    co_return Result<void>();
}

std::shared_ptr<ProfileActivation> homeActivation(StateContainer &container)
{
    return std::make_shared<HomeActivation>(container);
}

} // namespace kelm
