#pragma once

#include "catalogue/xtream/xtreamaccount.h"
#include "core/http/httpprofile.h"
#include "core/state/statecontainer.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QTimeZone>

#include <QCoroTask>

#include <optional>

namespace kelm {

// The time zone a panel names in its account information (player_api.php without an action:
// server_info.timezone). A panel writes its timeshift times in its own wall time, which a
// replay must therefore use. Kept per account while the application runs; asked with one
// request of its own the first time an account needs it (the catalogue load does not fetch
// the account information, and a cached start loads nothing), which the guide starts when it
// opens so that a replay does not wait for it.
class XtreamServerZones : public StateHolderBase {
    Q_OBJECT

public:
    // A panel that does not answer within 10 s leaves the zone unknown for that replay.
    static HttpOptions defaultHttpOptions();

    explicit XtreamServerZones(HttpOptions http = defaultHttpOptions(), QObject *parent = nullptr);

    // The zone the account's panel names; none when it names none or an unknown one, or when
    // the panel cannot be reached (then it is asked again next time). One request per account
    // at a time; callers that come while it runs get its answer.
    QCoro::Task<std::optional<QTimeZone>> zoneOf(XtreamAccount account);
    // What is known already, without a request: none when the account was not asked yet.
    std::optional<std::optional<QTimeZone>> knownZoneOf(const XtreamAccount &account) const;
    // Starts the request when the zone is neither known nor asked for.
    void prefetch(const XtreamAccount &account);

private:
    using Answer = std::optional<QTimeZone>;
    QFuture<Answer> lookUp(const XtreamAccount &account);

    HttpOptions m_http;
    QHash<QString, Answer> m_known;
    QHash<QString, QFuture<Answer>> m_pending;
};

// The known time zone named by an account-information reply, if any.
std::optional<QTimeZone> zoneOfAccountInfo(const QByteArray &json);

// The zones of every account, for the run.
Result<std::unique_ptr<XtreamServerZones>> createXtreamServerZones(StateContainer &container);
inline const Provider<XtreamServerZones> xtreamServerZonesProvider{"xtreamServerZonesProvider",
                                                                   createXtreamServerZones};

} // namespace kelm
