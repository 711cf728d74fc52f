#pragma once

#include "catalogue/metadata/mediafilename.h"
#include "catalogue/metadata/tmdbresult.h"
#include "catalogue/metadata/tmdbsettings.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kelm {

class TmdbCache;

// Looks films and series up on the metadata service's multi search and keeps every hit in the
// cache, so a title is asked for only once. Every failure answers none: callers keep what
// they had.
class TmdbClient : public QObject {
    Q_OBJECT
public:
    // `cache` may be null: lookups then always ask the service.
    TmdbClient(TmdbSettings settings, std::shared_ptr<TmdbCache> cache, QObject *parent = nullptr);
    ~TmdbClient() override;

    // `text` is a file name or a title.
    QCoro::Task<std::optional<TmdbResult>> lookupTmdb(QString text);

    const TmdbSettings &settings() const { return m_settings; }

    static QUrl searchUrl(const TmdbSettings &settings, const MediaSearchTerms &terms);
    // The search URL as it may appear in the log: the key's value withheld.
    static QString searchUrlForLog(const TmdbSettings &settings, const MediaSearchTerms &terms);

private:
    TmdbSettings m_settings;
    std::shared_ptr<TmdbCache> m_cache;
    QDeadlineTimer m_pausedUntil; // expired unless the service failed lately
};

} // namespace kelm
