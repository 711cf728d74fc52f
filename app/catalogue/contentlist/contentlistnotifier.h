#pragma once

#include "catalogue/contentlist/contentliststate.h"
#include "catalogue/sources/cataloguesource.h"
#include "core/records/profile.h"
#include "core/result.h"
#include "core/state/statecontainer.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <vector>

namespace kelm {

class TmdbClient;

// Holds the merged catalogue of the chosen accounts and offers the loads that fill it.
//
// Publishing loads may overlap (a playlist reload pressed while accounts load): the newest
// one alone writes channelsBox and publishes. An older one that ends later reports that it
// was superseded (isSupersededLoad) instead of success. When the newest load fails, the state
// goes back to the last published list, or to the error when nothing was ever published: it
// never stays loading.
class ContentListNotifier : public StateHolder<ContentListState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QStringList accountErrors READ accountErrors NOTIFY changed)

public:
    // `sources` carries the request options of the loads (tests shorten time-outs); its
    // metadata client, when unset, is the application's own.
    explicit ContentListNotifier(StateContainer &container, SourceContext sources = {});
    ~ContentListNotifier() override;

    bool isLoading() const { return value().isLoading(); }
    int count() const { return int(value().list().size()); }
    QString errorText() const { return value().error; }
    QStringList accountErrors() const { return value().accountErrors; }

    // Publishing loads. None of them writes or publishes a list when its fetch failed: the
    // last published list stays, and the load ends with the error.
    QCoro::Task<Result<void>> loadM3uFromUrl(QString address);
    // An account that cannot be fetched keeps its stored items and is named in accountErrors;
    // the load fails only when no account gave anything. No account waits for another: the
    // list is published (and stored) as accounts arrive, in the accounts' order, and the task
    // ends once every account has arrived.
    QCoro::Task<Result<void>> loadSelectedProfiles(std::vector<ProfilePtr> profiles, bool force);
    // The load that started last, and the last load that published a list (0: none): a caller
    // that must not wait for slow accounts waits until the two agree, or its load ends.
    quint64 currentLoad() const { return m_generation; }
    quint64 lastPublishingLoad() const { return m_publishedGeneration; }
    // Fetches again the accounts of the last loadSelectedProfiles, so their items keep their
    // ids and their caches are refreshed; without such accounts, the playlist at `address`.
    QCoro::Task<Result<void>> reloadCurrent(QString address);
    const std::vector<ProfilePtr> &loadedAccounts() const { return m_loadedAccounts; }
    // Publishes channelsBox as it is; true when it held a record.
    bool publishCachedChannels();
    // Gives up the running load, if any: it still ends (within its requests' deadlines) but
    // reports that it was superseded, and never writes channelsBox nor publishes. The state goes
    // back to the last published list, or to the stored one when none was published yet.
    void cancelLoad();

    // Per-account loading; neither touches the state.
    // The account's items with its account keys (account_host, account_user, account_pass),
    // from its cache box unless `force`, else fetched and stored there (without those keys).
    QCoro::Task<Result<ContentList>> loadOneProfile(ProfilePtr profile, bool force);
    // The account's items straight from its source: no box, no account keys.
    QCoro::Task<Result<ContentList>> fetchProfileItems(ProfilePtr profile);

    const SourceContext &sources() const { return m_sources; }

private:
    QCoro::Task<Result<void>> replaceChannels(ContentList items, quint64 generation, QStringList accountErrors = {});
    // One account of loadSelectedProfiles: its items, or on failure its stored ones and the
    // text naming it.
    struct AccountResult {
        ContentList items;
        bool fetched = false;
        QString failure;
    };
    QCoro::Task<AccountResult> loadAccount(ProfilePtr profile, bool force);
    // The account's stored items with its account keys; empty when it has no cache.
    QCoro::Task<Result<ContentList>> readProfileCache(ProfilePtr profile);
    void publishList(std::shared_ptr<const ContentList> items, QStringList accountErrors = {});
    // Ends a load that failed: the newest one restores the last published list (or shows the
    // error); an older one only says it was superseded.
    Error settleFailedLoad(quint64 generation, const Error &error);
    bool isSuperseded(quint64 generation) const { return generation != m_generation; }

    StateContainer &m_container;
    SourceContext m_sources;
    quint64 m_generation = 0;
    quint64 m_publishedGeneration = 0;
    std::shared_ptr<const ContentList> m_lastPublished; // null until something was published
    QStringList m_lastAccountErrors;
    std::vector<ProfilePtr> m_loadedAccounts;
};

extern const Provider<ContentListNotifier> contentListProvider;

} // namespace kelm
