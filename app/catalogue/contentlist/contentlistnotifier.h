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

public:
    // `sources` carries the request options of the loads (tests shorten time-outs); its
    // metadata client, when unset, is the application's own.
    explicit ContentListNotifier(StateContainer &container, SourceContext sources = {});
    ~ContentListNotifier() override;

    bool isLoading() const { return value().isLoading(); }
    int count() const { return int(value().list().size()); }
    QString errorText() const { return value().error; }

    // Publishing loads.
    QCoro::Task<Result<void>> loadM3uFromUrl(QString address);
    QCoro::Task<Result<void>> loadSelectedProfiles(std::vector<ProfilePtr> profiles, bool force);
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
    QCoro::Task<Result<void>> replaceChannels(ContentList items, quint64 generation);
    void publishList(std::shared_ptr<const ContentList> items);
    // Ends a load that failed: the newest one restores the last published list (or shows the
    // error); an older one only says it was superseded.
    Error settleFailedLoad(quint64 generation, const Error &error);
    bool isSuperseded(quint64 generation) const { return generation != m_generation; }

    StateContainer &m_container;
    SourceContext m_sources;
    quint64 m_generation = 0;
    std::shared_ptr<const ContentList> m_lastPublished; // null until something was published
};

extern const Provider<ContentListNotifier> contentListProvider;

} // namespace kelm
