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

QStringList secretsOf(const std::vector<ProfilePtr> &profiles)
{
    QStringList secrets;
    for (const ProfilePtr &p : profiles)
        if (!p->password.isEmpty())
            secrets << p->password;
    return secrets;
}

// Which account failures the user was told of, shared by the activation and its load.
struct FailureReports {
    QStringList reported;
    bool homeShown = false;
};

// Names the accounts that failed so far and were not named yet, in the red message bar.
void reportFailedAccounts(const ContentListNotifier &content, const std::vector<ProfilePtr> &chosen,
                          FailureReports &reports)
{
    QStringList fresh;
    for (const QString &failure : content.accountErrors())
        if (!reports.reported.contains(failure))
            fresh << failure;
    if (fresh.isEmpty())
        return;
    reports.reported << fresh;
    const QString message = maskSecrets(fresh.join(QStringLiteral(" ; ")), secretsOf(chosen));
    qCWarning(lcApp).noquote() << "⚠️ Comptes en échec: " + message;
    navigator().showMessage(QStringLiteral("Error: ") + message, MessageKind::Error);
}

// What the activation waits for: the load's first published list, the load's end, or the
// dialog's cancel, whichever comes first. The load itself runs on and merges late accounts; after
// a cancel it runs on to its requests' deadlines, superseded: it neither stores nor publishes.
struct ActivationWait {
    QPromise<void> settled;
    std::optional<Result<void>> outcome; // the whole load's end
    bool cancelled = false;

    void settle()
    {
        if (!settled.future().isFinished())
            settled.finish();
    }
};

// Follows the whole load, after the activation may have stopped waiting: accounts that fail
// late are named once the home screen is up.
QCoro::Task<> followLoad(QCoro::Task<Result<void>> loading, QPointer<ContentListNotifier> content,
                         std::vector<ProfilePtr> chosen, std::shared_ptr<ActivationWait> wait,
                         std::shared_ptr<FailureReports> reports)
{
    Result<void> result = makeError(QStringLiteral("liste des chaînes disparue"));
    try {
        result = co_await std::move(loading);
    } catch (const std::exception &e) {
        result = makeError(QString::fromUtf8(e.what()));
    }
    wait->outcome = std::move(result);
    if (content && reports->homeShown && content->currentLoad() == content->lastPublishingLoad())
        reportFailedAccounts(*content, chosen, *reports);
    wait->settle();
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

    auto reports = std::make_shared<FailureReports>();
    Result<void> loaded = makeError(QStringLiteral("conteneur d'état disparu"));
    if (container) {
        Result<ContentListNotifier *> content = container->read(contentListProvider);
        if (!content) {
            loaded = content.error();
        } else {
            QPointer<ContentListNotifier> notifier(*content);
            auto wait = std::make_shared<ActivationWait>();
            wait->settled.start();
            QObject listening;
            QObject::connect(&ProfileLoading::instance(), &ProfileLoading::cancelRequested, &listening,
                             [wait, notifier] {
                                 wait->cancelled = true;
                                 if (notifier)
                                     notifier->cancelLoad();
                                 wait->settle();
                             });
            QCoro::Task<Result<void>> loading = notifier->loadSelectedProfiles(chosen, false);
            const quint64 load = notifier->currentLoad();
            // A slow or dead account never holds the others behind the dialog: the first list
            // (the accounts that answered, the cached ones) ends the wait.
            const auto published = [notifier, load] { return notifier && notifier->lastPublishingLoad() == load; };
            QObject::connect(notifier, &ContentListNotifier::changed, &listening, [wait, published] {
                if (published())
                    wait->settle();
            });
            QObject::connect(notifier, &QObject::destroyed, &listening, [wait] { wait->settle(); });
            followLoad(std::move(loading), notifier, chosen, wait, reports); // not awaited
            if (!wait->outcome && !published()) {
                QFuture<void> settled = wait->settled.future();
                co_await settled;
            }
            if (wait->cancelled) {
                ProfileLoading::instance().close();
                qCInfo(lcApp).noquote() << "⏹️ Activation annulée: la liste enregistrée reste";
                co_return makeError(QStringLiteral("Chargement annulé"));
            }
            if (wait->outcome && !*wait->outcome)
                loaded = *wait->outcome;
            else if (!notifier)
                loaded = makeError(QStringLiteral("liste des chaînes disparue"));
            else
                loaded = Result<void>();
        }
    }
    if (!loaded || !container) {
        ProfileLoading::instance().close();
        const QString message = maskSecrets(loaded ? QStringLiteral("conteneur d'état disparu") : loaded.errorMessage(),
                                            secretsOf(chosen));
        qCWarning(lcApp).noquote() << "❌ Activation: " + message;
        co_return makeError(message);
    }

    // Accounts without any guide still settle the guide, as an empty one: otherwise the guide
    // screen would wait for a load that never comes and spin for good.
    const QStringList guides = guideAddresses(chosen);
    if (Result<EpgNotifier *> guide = container->read(epgProvider))
        (*guide)->updateEpg(guides); // runs on after the home screen opens

    ProfileLoading::instance().close();
    navigator().replace(Routes::home());
    // The accounts that answered are shown; those that failed are named with their reason.
    reports->homeShown = true;
    if (Result<ContentListNotifier *> content = container->read(contentListProvider))
        reportFailedAccounts(**content, chosen, *reports);
    co_return Result<void>();
}

std::shared_ptr<ProfileActivation> homeActivation(StateContainer &container)
{
    return std::make_shared<HomeActivation>(container);
}

} // namespace kelm
