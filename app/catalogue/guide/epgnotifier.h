#pragma once

#include "catalogue/guide/guidestate.h"
#include "core/http/gzipinflater.h"
#include "core/http/httpprofile.h"
#include "catalogue/guide/xmltvparser.h"
#include "core/result.h"
#include "core/settings/settings.h"
#include "core/state/statecontainer.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <stop_token>

namespace kelm {

class Clock;

// Owns the programme guide of the whole application: downloads and parses the XMLTV guides,
// merges them, publishes the result and keeps it in epg_cache.json in the data folder.
// Lives on the UI thread; parsing and cache reads/writes run in workers. Every publish emits
// changed(), as every holder of the state container does.
class EpgNotifier : public StateHolderBase {
    Q_OBJECT

public:
    static constexpr double CacheMaxAgeHours = 12.0;

    // last_epg_update is read and written through `settings`. The clock must outlive the notifier.
    EpgNotifier(QString dataFolder, Settings settings, const Clock &clock,
                QObject *parent = nullptr);
    ~EpgNotifier() override;

    const GuideState &state() const { return m_state; }
    GuidePtr guide() const { return m_state.guide; }
    bool isBusy() const { return m_busy; }
    QString cachePath() const;

    // Shows the cache when there is one; refreshes from the URLs when it is missing, empty or
    // older than 12 hours. Completes once the cache check is done; the refresh runs on.
    QCoro::Task<> updateEpg(QStringList urls);
    // Downloads every URL at once and publishes the merged guide. A call while one runs is
    // dropped. When no download brings any programme, the guide shown, the cache file and
    // last_epg_update stay as they were.
    QCoro::Task<> refreshEpgSources(QStringList urls);
    // True when a non-empty guide was read from the cache and published.
    QCoro::Task<bool> loadEpgCache();
    // Writes the cache file, then last_epg_update.
    QCoro::Task<Result<void>> saveEpgCache(GuidePtr guide);

    // A transfer that receives nothing for this long ends (60 s by default).
    void setDownloadIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }
    // A transfer ends after this long, however steadily it trickles (10 min by default).
    void setDownloadTotalTimeout(std::chrono::milliseconds timeout) { m_totalTimeout = timeout; }
    // Guides inflating beyond this are rejected (4 GiB by default).
    void setMaxDecompressedBytes(qint64 bytes) { m_maxDecompressed = bytes; }

Q_SIGNALS:
    void busyChanged();
    // A cache save ended (written or not).
    void cacheSaveFinished(bool ok);

private:
    // Adds the guide at url to combined; true when it brought at least one channel. The body
    // is parsed while it arrives and never held whole. A transfer that fails, or a guide that
    // does not read to its end, adds nothing.
    QCoro::Task<bool> downloadXmltv(QString url, GuideMap *combined);
    void publishData(GuideMap map);
    void publishData(GuidePtr guide);
    void publish(GuideState state);
    void setBusy(bool busy);

    QString m_dataFolder;
    Settings m_settings;
    const Clock &m_clock;
    GuideState m_state;
    bool m_busy = false;
    std::chrono::milliseconds m_idleTimeout{std::chrono::seconds(60)};
    std::chrono::milliseconds m_totalTimeout = httpProfileOptions(HttpProfile::Guide).totalTimeout;
    qint64 m_maxDecompressed = GzipInflater::DefaultOutputLimit;
    // Asked to stop when the notifier goes: the cache's workers end early.
    std::stop_source m_stop;
};

} // namespace kelm
