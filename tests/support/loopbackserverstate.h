#pragma once

#include "support/loopbackhttpserver.h"

#include <QMutex>

#include <atomic>

namespace kelm::test::detail {

struct Route {
    QString path;
    bool prefix = false;
    QList<QPair<QString, QString>> query;
    RequestHandler handler;
};

// Routes and request log shared between the test's thread and the server's thread.
class LoopbackServerState {
public:
    void addRoute(Route route);
    void clearRoutes();
    // The handler of the best matching route; empty when none matches.
    RequestHandler match(const RecordedRequest &request) const;

    void record(const RecordedRequest &request);
    QList<RecordedRequest> requests(const QString &path) const;
    int requestCount(const QString &path) const;
    void clearRequests();

    std::atomic<int> openConnections{0};

private:
    mutable QMutex m_mutex;
    QList<Route> m_routes;
    QList<RecordedRequest> m_log;
};

} // namespace kelm::test::detail
