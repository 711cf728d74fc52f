#pragma once

#include "catalogue/contentlist/contentliststate.h"
#include "core/records/profile.h"
#include "core/result.h"
#include "core/state/statecontainer.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <vector>

class QNetworkAccessManager;

namespace kelm {

class TmdbClient;

// Time limits of the loaders; the defaults are the product's, tests shorten them.
struct ContentSourceOptions {
    std::chrono::milliseconds xtreamReceiveTimeout{std::chrono::seconds(120)};
    std::chrono::milliseconds m3uIdleTimeout{std::chrono::seconds(60)};
};

// Holds the merged catalogue of the chosen accounts and offers the loaders that fill it.
// Loads that overlap never mix: only the newest publishing load writes channelsBox and
// publishes, an older one that finishes later is dropped.
class ContentListNotifier : public StateHolder<ContentListState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    ContentListNotifier(StateContainer &container, ContentSourceOptions options = {});
    ~ContentListNotifier() override;

    bool isLoading() const { return value().isLoading(); }
    int count() const { return int(value().list().size()); }
    QString errorText() const { return value().error; }

    // Publishing loads.
    QCoro::Task<Result<void>> loadM3uFromUrl(QString address);
    QCoro::Task<Result<void>> loadSelectedProfiles(std::vector<ProfilePtr> profiles, bool force);
    // Publishes channelsBox as it is; true when it held a record.
    bool publishCachedChannels();

    // Per-account loading; none of these touches the state.
    QCoro::Task<Result<ContentList>> loadOneProfile(ProfilePtr profile, bool force);
    QCoro::Task<Result<ContentList>> fetchProfileSource(ProfilePtr profile);
    QCoro::Task<Result<ContentList>> fetchProfileItems(ProfilePtr profile);

    // The sources.
    QCoro::Task<Result<ContentList>> loadXtreamCatalogue(QString host, QString user, QString pass,
                                                         QString profileId);
    QCoro::Task<Result<ContentList>> fetchM3u(QString address, QString accountKey);
    QCoro::Task<Result<ContentList>> readM3uFile(QString path, QString accountKey);
    QCoro::Task<ContentList> scanLocalFolder(QString folder, QString accountKey = {});

private:
    QCoro::Task<Result<void>> replaceChannels(ContentList items, quint64 generation);

    StateContainer &m_container;
    ContentSourceOptions m_options;
    QNetworkAccessManager *m_xtreamClient;
    QPointer<TmdbClient> m_tmdb;
    quint64 m_generation = 0;
};

extern const Provider<ContentListNotifier> contentListProvider;

} // namespace kelm
