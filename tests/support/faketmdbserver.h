#pragma once

#include "support/loopbackhttpserver.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace kelm::test {

// The metadata service's multi search on loopback: GET /3/search/multi with api_key, query,
// language and an optional primary_release_year, answering {"page":1,"results":[...]} as the
// real service does. A wrong key gets the service's 401; an unknown query an empty result list.
// Runs on the test's thread, so scripting it between lookups needs no locking.
class FakeTmdbServer {
public:
    static constexpr const char *ApiKey = "0123456789abcdef0123456789abcdef";
    static constexpr const char *SearchPath = "/3/search/multi";

    FakeTmdbServer();

    QString apiBase() const { return m_http.url(QString()); }

    // The results list (a JSON array text) answered for a query, matched on the decoded
    // query item without regard to case.
    void addResults(const QString &query, QByteArray resultsArray);
    // Replaces every search answer with this one (errors, stalls, broken bodies); nullopt
    // goes back to the scripted results.
    void answerAllWith(std::optional<ScriptedResponse> response);

    int searchCount() const { return m_http.requestCount(QString::fromLatin1(SearchPath)); }
    QList<RecordedRequest> searches() const { return m_http.requests(QString::fromLatin1(SearchPath)); }
    LoopbackHttpServer &http() { return m_http; }

    // One result entry as the service writes it; empty texts leave the field out.
    static QByteArray film(const QString &title, const QString &releaseDate, const QString &posterPath,
                           double voteAverage = 7.5, const QString &overview = QStringLiteral("Synopsis."));
    static QByteArray series(const QString &name, const QString &firstAirDate, const QString &posterPath);
    static QByteArray person(const QString &name);

private:
    ScriptedResponse answer(const RecordedRequest &request) const;

    LoopbackHttpServer m_http{LoopbackHttpServer::Threading::CallerThread};
    QHash<QString, QByteArray> m_results;
    std::optional<ScriptedResponse> m_override;
};

} // namespace kelm::test
