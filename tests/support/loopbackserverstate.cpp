/*
 * Holds the routes and the request log behind one mutex, so that one thread can script and inspect
 * while another matches and records. Results leave as copies, so callers never hold a reference
 * into the guarded lists.
 */
#include "support/loopbackserverstate.h"

namespace kelm::test::detail {

void LoopbackServerState::addRoute(Route route)
{
    QMutexLocker lock(&m_mutex);
    m_routes.append(std::move(route));
}

void LoopbackServerState::clearRoutes()
{
    QMutexLocker lock(&m_mutex);
    m_routes.clear();
}

RequestHandler LoopbackServerState::match(const RecordedRequest &request) const
{
    const QUrlQuery query(request.query);
    QMutexLocker lock(&m_mutex);
    const Route *best = nullptr;
    // Tuples compare from left to right. For "/live/1" the exact route ranks (1, 7, 0) and beats
    // the prefix "/live/" with two conditions at (0, 6, 2), which in turn beats "/live" at (0, 5,
    // 2).
    auto rank = [](const Route &r) {
        // Exact beats prefix, longer prefix beats shorter, more query conditions beat fewer.
        return std::tuple(r.prefix ? 0 : 1, r.path.size(), r.query.size());
    };
    for (const Route &route : m_routes) {
        const bool pathMatches = route.prefix ? request.path.startsWith(route.path)
                                              : request.path == route.path;
        if (!pathMatches)
            continue;
        bool queryMatches = true;
        for (const auto &[key, value] : route.query) {
            // The key is checked first so that a condition with an empty value is not met by an
            // absent item. Extra request items are ignored, and for a repeated key only the first
            // value counts.
            if (!query.hasQueryItem(key) || query.queryItemValue(key, QUrl::FullyDecoded) != value) {
                queryMatches = false;
                break;
            }
        }
        if (!queryMatches)
            continue;
        // ">=" so that among equals the route added last wins.
        if (!best || rank(route) >= rank(*best))
            best = &route;
    }
    // The pointer is valid only under the lock, so the handler is copied out. The caller can then
    // run it unlocked, even if the routes are cleared meanwhile.
    return best ? best->handler : RequestHandler();
}

void LoopbackServerState::record(const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    m_log.append(request);
}

QList<RecordedRequest> LoopbackServerState::requests(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    if (path.isEmpty())
        return m_log;
    QList<RecordedRequest> out;
    for (const auto &r : m_log)
        if (r.path == path)
            out.append(r);
    return out;
}

int LoopbackServerState::requestCount(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    if (path.isEmpty())
        return int(m_log.size());
    return int(std::count_if(m_log.begin(), m_log.end(), [&](const auto &r) { return r.path == path; }));
}

void LoopbackServerState::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

} // namespace kelm::test::detail
