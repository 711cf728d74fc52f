/*
 * Answers search requests on loopback from result lists that a test has scripted. The constructor
 * registers one handler, and answer() runs for each request that reaches it, choosing between the
 * override, the key refusal and the stored list. The static builders return one JSON object each,
 * so a test joins them with commas inside brackets before passing them to addResults().
 */
#include "support/faketmdbserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kelm::test {

namespace {
QByteArray jsonText(const QString &text)
{
    // A one-element array is the simplest way to get a correctly escaped JSON string.
    QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the array's brackets: ["a\"b"] becomes "a\"b". This needs the compact form, since the
    // indented one puts line breaks inside the brackets.
    return quoted.mid(1, quoted.size() - 2);
}

void appendField(QByteArray &out, const char *name, const QString &value)
{
    // The comma comes first, so the object being built must already hold a field.
    if (!value.isEmpty())
        out += ",\"" + QByteArray(name) + "\":" + jsonText(value);
}
} // namespace

FakeTmdbServer::FakeTmdbServer()
{
    m_http.on(QString::fromLatin1(SearchPath),
              [this](const RecordedRequest &request) { return answer(request); });
}

void FakeTmdbServer::addResults(const QString &query, QByteArray resultsArray)
{
    // Lower case here and in answer() makes the match; a second list for the same query replaces
    // the first.
    m_results.insert(query.toLower(), std::move(resultsArray));
}

void FakeTmdbServer::answerAllWith(std::optional<ScriptedResponse> response)
{
    m_override = std::move(response);
}

ScriptedResponse FakeTmdbServer::answer(const RecordedRequest &request) const
{
    // The override comes before the key check, so it also answers requests with a wrong key.
    if (m_override)
        return *m_override;
    if (request.queryItem(QStringLiteral("api_key")) != QLatin1String(ApiKey)) {
        return ScriptedResponse::json(R"({"status_code":7,"status_message":"Invalid API key: You must be granted a valid key.","success":false})",
                                      401);
    }
    const QByteArray results =
        m_results.value(request.queryItem(QStringLiteral("query")).toLower(), QByteArrayLiteral("[]"));
    return ScriptedResponse::json(R"({"page":1,"results":)" + results
                                  + R"(,"total_pages":1,"total_results":1})");
}

QByteArray FakeTmdbServer::film(const QString &title, const QString &releaseDate, const QString &posterPath,
                                double voteAverage, const QString &overview)
{
    QByteArray out = R"({"adult":false,"id":603,"media_type":"movie","original_language":"en")";
    appendField(out, "title", title);
    appendField(out, "original_title", title);
    appendField(out, "overview", overview);
    appendField(out, "poster_path", posterPath);
    appendField(out, "release_date", releaseDate);
    // Three decimals: 7.5 is written as 7.500.
    out += ",\"vote_average\":" + QByteArray::number(voteAverage, 'f', 3) + '}';
    return out;
}

QByteArray FakeTmdbServer::series(const QString &name, const QString &firstAirDate, const QString &posterPath)
{
    QByteArray out = R"({"id":70523,"media_type":"tv","vote_average":8.4)";
    appendField(out, "name", name);
    appendField(out, "original_name", name);
    appendField(out, "overview", QStringLiteral("Une série."));
    appendField(out, "poster_path", posterPath);
    appendField(out, "first_air_date", firstAirDate);
    out += '}';
    return out;
}

QByteArray FakeTmdbServer::person(const QString &name)
{
    QByteArray out = R"({"id":6384,"media_type":"person","known_for_department":"Acting")";
    appendField(out, "name", name);
    appendField(out, "profile_path", QStringLiteral("/person.jpg"));
    out += '}';
    return out;
}

} // namespace kelm::test
