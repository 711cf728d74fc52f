#pragma once

#include "catalogue/xtream/xtreamaccount.h"
#include "core/http/httpprofile.h"
#include "core/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace kelm {

class Settings;
class ContentItem;

struct XtreamApiOptions {
    // The player API profile; tests shorten its idle time-out.
    HttpOptions http = httpProfileOptions(HttpProfile::PlayerApi);
    // After a network failure the i-th attempt (from 0) waits (i + 1) units.
    std::chrono::milliseconds retryUnit{std::chrono::seconds(1)};
    // How a retry pause is spent; tests record it instead of sleeping.
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
};

// The small client of the series-information and archive-table requests: one request at a
// time, a fresh connection per attempt, retries, and "none" instead of errors. It keeps no
// state between calls; its coroutines copy what they need, so the object may go at once.
class XtreamApi {
public:
    // No account (the settings hold none) means no request at all.
    explicit XtreamApi(std::optional<XtreamAccount> account, XtreamApiOptions options = {});

    // The account kept in the settings (legacyXtreamAccount); its error when the settings
    // hold a host without a user name or password.
    static Result<XtreamApi> fromSettings(const Settings &settings, XtreamApiOptions options = {});
    // For requests about one item: the account the item was loaded from, so a channel of one
    // account is never asked of another account's server; the settings' account for items
    // that carry none.
    static Result<XtreamApi> forItem(const ContentItem &item, const Settings &settings,
                                     XtreamApiOptions options = {});

    const std::optional<XtreamAccount> &account() const { return m_account; }

    // The decoded JSON of a GET, after up to `attempts` tries; none when all failed.
    QCoro::Task<std::optional<QJsonValue>> xtreamGetJson(QString url, int attempts = 3) const;

    // get_series_info for the account (4 tries); none unless the reply is an object.
    QCoro::Task<std::optional<QJsonObject>> fetchSeriesInfo(QString seriesId) const;

    // The "epg_listings" list of get_simple_data_table (3 tries); empty on any failure.
    QCoro::Task<QJsonArray> fetchEpgTable(QString streamId) const;

private:
    std::optional<XtreamAccount> m_account;
    XtreamApiOptions m_options;
};

} // namespace kelm
