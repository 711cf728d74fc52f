/*
 * Imitates a panel's API, stream and guide endpoints on loopback. Each handler first checks the
 * credentials read from the request, then builds its reply. An API call then tries the reply set
 * for all calls, the list scripted for its action, and last the recorded or built-in default,
 * which the style and archive settings may reshape. These settings are read anew at each request,
 * so a test can change them between two calls. The request getters parse the raw targets kept by
 * m_http with the same helpers as the handlers, so tests see what the panel saw.
 */
#include "support/fakextreamserver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace kelm::test {

namespace {

// Query items as PHP reads them: split on "&" and the first "=", "+" is a space, then
// percent-decoding. This is what a real panel sees, so an unencoded "&" or "+" in a
// password shows up here as a wrong password.
QHash<QString, QString> phpQuery(const QByteArray &target)
{
    QHash<QString, QString> items;
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return items;
    for (const QByteArray &pair : target.mid(mark + 1).split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // An item without "=" becomes a name with an empty value. A raw "&" in password=a&b=c
        // therefore gives the password "a" and a separate item b.
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Must come before the percent-decoding: "1+2" turns into "1 2", while "1%2B2" still
        // decodes to "1+2".
        key.replace('+', ' ');
        value.replace('+', ' ');
        // A repeated name keeps its last value, as in PHP.
        items.insert(QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value));
    }
    return items;
}

// Path segments of the raw request target, each decoded on its own.
QStringList pathSegments(const QByteArray &target)
{
    QByteArray path = target;
    if (const qsizetype mark = path.indexOf('?'); mark >= 0)
        path.truncate(mark);
    QStringList segments;
    // Splitting before decoding keeps a "%2F" in a password inside its segment. The leading "/"
    // makes segment 0 empty, so the kind is at index 1.
    for (const QByteArray &segment : path.split('/'))
        segments << QUrl::fromPercentEncoding(segment);
    return segments;
}

QByteArray accountInfo(const QString &user, const QString &pass, const QString &zone)
{
    // The replacements match the recording's exact text, without spaces around the colons. If the
    // recording is reformatted they find nothing and the recorded values stay.
    QByteArray json = FakeXtreamServer::recorded(QStringLiteral("iptvnator_expired_account.json"));
    json.replace("\"username\":\"expired\"", "\"username\":\"" + user.toUtf8() + '"');
    json.replace("\"password\":\"expired\"", "\"password\":\"" + pass.toUtf8() + '"');
    json.replace("\"exp_date\":\"1577836800\"", "\"exp_date\":\"4102444800\"");
    json.replace("\"timezone\":\"UTC\"", "\"timezone\":\"" + zone.toUtf8() + '"');
    return json;
}

} // namespace

FakeXtreamServer::FakeXtreamServer(QString user, QString pass) : m_user(std::move(user)), m_pass(std::move(pass))
{
    m_http.on(QStringLiteral("/player_api.php"), [this](const RecordedRequest &r) { return api(r); });
    // The four kinds share one handler, which tells them apart again by the first path segment.
    for (const char *prefix : {"/live/", "/movie/", "/series/", "/timeshift/"})
        m_http.onPrefix(QString::fromLatin1(prefix), [this](const RecordedRequest &r) { return stream(r); });
    m_http.on(QStringLiteral("/xmltv.php"), [this](const RecordedRequest &r) { return xmltv(r); });
}

void FakeXtreamServer::setCredentials(QString user, QString pass)
{
    m_user = std::move(user);
    m_pass = std::move(pass);
}

void FakeXtreamServer::answer(const QString &action, QList<ScriptedResponse> replies)
{
    // Replaces what was left of an earlier list for this action. An empty list counts as no
    // script, so the default reply is used.
    m_scripted.insert(action, std::move(replies));
}

void FakeXtreamServer::answerAll(ScriptedResponse reply)
{
    // Lists scripted per action are kept but not consumed while this is set.
    m_all = std::move(reply);
}

void FakeXtreamServer::resetAnswers()
{
    // Only the scripted replies go; credentials, id style, refusal status, time zone and archives
    // keep their settings.
    m_scripted.clear();
    m_all.reset();
}

ScriptedResponse FakeXtreamServer::htmlPage(int status, const QByteArray &title)
{
    return ScriptedResponse::text("<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body><h1>"
                                      + title + "</h1><hr><center>nginx</center></body></html>\n",
                                  status, "text/html; charset=utf-8");
}

int FakeXtreamServer::apiCount(const QString &action) const
{
    return int(apiRequests(action).size());
}

QList<RecordedRequest> FakeXtreamServer::apiRequests(const QString &action) const
{
    QList<RecordedRequest> out;
    // A null action selects every API call. An empty but non-null one selects the calls without an
    // action, that is the account info, because a missing item compares equal to an empty text.
    for (const RecordedRequest &r : m_http.requests(QStringLiteral("/player_api.php")))
        if (action.isNull() || phpQuery(r.target).value(QStringLiteral("action")) == action)
            out << r;
    return out;
}

QByteArray FakeXtreamServer::longSeriesInfo(int seasons, int episodes)
{
    QByteArray json = R"({"seasons":[],"info":{"name":"Longue série","cover":"","plot":"Trente saisons.","genre":"Drame"},"episodes":{)";
    // Seasons are the keys of the "episodes" object and the "seasons" list stays empty, so a
    // reader has to take the seasons from the episodes. The defaults give 30 * 50 = 1500 episodes.
    for (int s = 1; s <= seasons; ++s) {
        json += (s > 1 ? ",\"" : "\"") + QByteArray::number(s) + "\":[";
        for (int e = 1; e <= episodes; ++e) {
            // Season 2, episode 3 gets id 2003. Above 1000 episodes per season ids would repeat:
            // season 1, episode 1001 is also 2001.
            const QByteArray id = QByteArray::number(s * 1000 + e);
            json += (e > 1 ? "," : "") + QByteArray(R"({"id":")") + id + R"(","episode_num":)" + QByteArray::number(e)
                    + R"(,"title":"Épisode )" + QByteArray::number(e) + R"(","container_extension":"mkv","season":)"
                    + QByteArray::number(s) + R"(,"info":{"plot":"Résumé de l'épisode )" + id + R"(.","duration_secs":2700}})";
        }
        json += ']';
    }
    return json + "}}";
}

QByteArray FakeXtreamServer::recorded(const QString &fileName)
{
    QFile file(QStringLiteral(KELM_SOURCE_DIR "/tests/data/xtream/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Marks the running test as failed without stopping it; the caller goes on with an empty
        // body.
        ADD_FAILURE() << "missing recorded reply " << fileName.toStdString();
        return {};
    }
    return file.readAll();
}

bool FakeXtreamServer::credentialsMatch(const QString &user, const QString &pass) const
{
    return user == m_user && pass == m_pass;
}

ScriptedResponse FakeXtreamServer::api(const RecordedRequest &request)
{
    const QHash<QString, QString> query = phpQuery(request.target);
    // A missing name or password reads as an empty text, so it is refused unless the panel's own
    // is empty too.
    if (!credentialsMatch(query.value(QStringLiteral("username")), query.value(QStringLiteral("password")))) {
        if (m_refusalStatus != 200)
            return htmlPage(m_refusalStatus, "Forbidden");
        return ScriptedResponse::json(R"({"user_info":{"auth":0}})");
    }
    // Comes after the credentials check, so a wrong password is still refused while every other
    // call gets this reply.
    if (m_all)
        return *m_all;
    const QString action = query.value(QStringLiteral("action"));
    // The list is consumed in place, which is why this method is not const. With replies A and B,
    // three calls get A, B and B.
    auto scripted = m_scripted.find(action);
    if (scripted != m_scripted.end() && !scripted->isEmpty()) {
        // Replies in turn; the last one stays.
        return scripted->size() > 1 ? scripted->takeFirst() : scripted->first();
    }
    return defaultApi(action, request);
}

ScriptedResponse FakeXtreamServer::defaultApi(const QString &action, const RecordedRequest &request) const
{
    const QHash<QString, QString> query = phpQuery(request.target);
    if (action.isEmpty())
        return ScriptedResponse::json(accountInfo(m_user, m_pass, m_timeZone));
    if (action == u"get_live_categories")
        return ScriptedResponse::json(styled(recorded(QStringLiteral("iptvnator_minimal_get_live_categories.json"))));
    if (action == u"get_vod_categories")
        return ScriptedResponse::json(styled(
            R"([{"category_id":"201","category_name":"Action","parent_id":0},{"category_id":"202","category_name":"Comédie","parent_id":0}])"));
    if (action == u"get_series_categories")
        return ScriptedResponse::json(styled(
            R"([{"category_id":"301","category_name":"Drame","parent_id":0},{"category_id":"302","category_name":"Policier","parent_id":0}])"));
    if (action == u"get_live_streams") {
        // The id style goes first, so values given to setLiveArchive() keep the JSON type the test
        // chose.
        QByteArray json = styled(recorded(QStringLiteral("iptvnator_minimal_get_live_streams.json")));
        if (!m_liveArchive.isEmpty())
            json = withLiveArchive(json);
        if (m_nullEpgIds) {
            // Works on the text and needs the colon directly followed by the quote; ids that are
            // already null don't match and stay null.
            static const QRegularExpression epg(QStringLiteral("\"epg_channel_id\":\"[^\"]*\""));
            json = QString::fromUtf8(json).replace(epg, QStringLiteral("\"epg_channel_id\":null")).toUtf8();
        }
        return ScriptedResponse::json(json);
    }
    if (action == u"get_vod_streams")
        return ScriptedResponse::json(styled(recorded(QStringLiteral("iptvnator_minimal_get_vod_streams.json"))));
    if (action == u"get_series")
        return ScriptedResponse::json(styled(recorded(QStringLiteral("iptvnator_minimal_get_series.json"))));
    if (action == u"get_series_info") {
        // The replies for a single series or film don't pass through styled(), so the id style
        // changes only the category and stream lists and the series list.
        const QString id = query.value(QStringLiteral("series_id"));
        if (id == u"30000")
            return ScriptedResponse::json(recorded(QStringLiteral("iptvnator_minimal_get_series_info_30000.json")));
        if (id == u"1")
            return ScriptedResponse::json(recorded(QStringLiteral("ektotv_show.json")));
        if (id == QLatin1String(OddSeriesId))
            return ScriptedResponse::json(recorded(QStringLiteral("odd_get_series_info.json")));
        if (id == QLatin1String(HtmlSeriesId))
            return htmlPage(200, "Maintenance en cours");
        if (id == QLatin1String(CutSeriesId))
            return ScriptedResponse::json(recorded(QStringLiteral("iptvnator_minimal_get_series_info_30000.json")))
                .closeAfter(300);
        if (id == QLatin1String(LongSeriesId))
            return ScriptedResponse::json(longSeriesInfo());
        // An unknown series gets "info" and "episodes" as empty arrays, where the replies with
        // content built here use objects.
        return ScriptedResponse::json(R"({"seasons":[],"info":[],"episodes":[]})");
    }
    if (action == u"get_vod_info") {
        if (query.value(QStringLiteral("vod_id")) == u"20000")
            return ScriptedResponse::json(recorded(QStringLiteral("iptvnator_minimal_get_vod_info_20000.json")));
        return ScriptedResponse::json(recorded(QStringLiteral("iptvnator_emptyvod_get_vod_info_20000.json")));
    }
    if (action == u"get_short_epg")
        return ScriptedResponse::json(recorded(QStringLiteral("iptvnator_epg_get_short_epg.json")));
    if (action == u"get_simple_data_table") {
        // A table set for the stream wins even when it has no programmes; it then answers with an
        // empty "epg_listings".
        const auto scripted = m_archives.constFind(query.value(QStringLiteral("stream_id")));
        if (scripted != m_archives.cend())
            return ScriptedResponse::json(*scripted);
        return ScriptedResponse::json(recorded(QStringLiteral("iptvnator_epg_get_simple_data_table.json")));
    }
    return ScriptedResponse::json("[]");
}

ScriptedResponse FakeXtreamServer::stream(const RecordedRequest &request) const
{
    // /<kind>/<user>/<pass>/<id>.<ext>, or /timeshift/<user>/<pass>/<minutes>/<start>/<id>.<ext>
    const QStringList segments = pathSegments(request.target);
    // Counting the empty segment before the first "/", /live/demo/s3cret/10000.ts has 5 segments
    // and a timeshift path has 7. The count is checked before the indexing below, and a path of
    // another length gets the same 401 as a wrong password.
    const bool timeshift = segments.value(1) == u"timeshift";
    if (segments.size() != (timeshift ? 7 : 5) || !credentialsMatch(segments[2], segments[3]))
        return htmlPage(401, "Unauthorized");
    QByteArray packets;
    // Each packet is 4 + 184 = 188 bytes, so the body is 16 * 188 = 3008 bytes. Films and episodes
    // get these bytes too; only the content type differs.
    for (int i = 0; i < 16; ++i) // MPEG-TS null packets: sync byte, PID 0x1FFF, stuffing
        packets += QByteArray("\x47\x1F\xFF\x10", 4) + QByteArray(184, '\xFF');
    return ScriptedResponse::text(packets, 200, timeshift || segments[1] == u"live" ? "video/mp2t" : "video/mp4");
}

ScriptedResponse FakeXtreamServer::xmltv(const RecordedRequest &request) const
{
    const QHash<QString, QString> query = phpQuery(request.target);
    if (!credentialsMatch(query.value(QStringLiteral("username")), query.value(QStringLiteral("password"))))
        return htmlPage(401, "Unauthorized");
    // The times carry their own +0000 offset, so setTimeZone() has no effect on the guide.
    return ScriptedResponse::text(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"fake panel\">\n"
        "<channel id=\"channel-10000.mock\"><display-name>Daniel LLC TV</display-name></channel>\n"
        "<programme start=\"20261217020000 +0000\" stop=\"20261217023000 +0000\" channel=\"channel-10000.mock\">"
        "<title>Global Headlines</title><desc>Current programme.</desc></programme>\n</tv>\n",
        200, "application/xml");
}

void FakeXtreamServer::setArchive(const QString &streamId, const QList<ArchiveProgramme> &programmes)
{
    QJsonArray listings;
    int n = 0;
    for (const ArchiveProgramme &p : programmes) {
        // Ids count from 0 within the stream: "10000-0", "10000-1". The channel name has the same
        // form as the one in xmltv(), so stream 10000 matches the guide's channel. Texts are
        // encoded as UTF-8 before Base64: "News" becomes "TmV3cw==".
        listings.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("%1-%2").arg(streamId).arg(n++)},
            {QStringLiteral("epg_id"), QStringLiteral("channel-%1.mock").arg(streamId)},
            {QStringLiteral("title"), QString::fromLatin1(p.title.toUtf8().toBase64())},
            {QStringLiteral("lang"), QStringLiteral("en")},
            {QStringLiteral("start"), p.start},
            {QStringLiteral("end"), p.end},
            {QStringLiteral("description"), QString::fromLatin1(p.description.toUtf8().toBase64())},
            {QStringLiteral("channel_id"), QStringLiteral("channel-%1.mock").arg(streamId)},
        });
    }
    // A later call for the same stream replaces its whole table.
    m_archives.insert(streamId, QJsonDocument(QJsonObject{{QStringLiteral("epg_listings"), listings}})
                                    .toJson(QJsonDocument::Compact));
}

void FakeXtreamServer::setLiveArchive(const QString &streamId, const QJsonValue &tvArchive, const QJsonValue &days)
{
    m_liveArchive.insert(streamId, {tvArchive, days});
}

QByteArray FakeXtreamServer::withLiveArchive(const QByteArray &json) const
{
    // A body that is not a JSON array gives an empty list here, and the result is then "[]".
    QJsonArray streams = QJsonDocument::fromJson(json).array();
    for (qsizetype i = 0; i < streams.size(); ++i) {
        QJsonObject stream = streams[i].toObject();
        const QJsonValue id = stream.value(QStringLiteral("stream_id"));
        // styled() may have turned the id into a number or a text; both 10000 and "10000" look up
        // the key "10000".
        const QString key = id.isString() ? id.toString() : QString::number(id.toInteger());
        const auto change = m_liveArchive.constFind(key);
        if (change == m_liveArchive.cend())
            continue;
        // Both recorded values go first, so a value passed as undefined really leaves its key out
        // instead of keeping the recorded one.
        stream.remove(QStringLiteral("tv_archive"));
        stream.remove(QStringLiteral("tv_archive_duration"));
        if (!change->first.isUndefined())
            stream.insert(QStringLiteral("tv_archive"), change->first);
        if (!change->second.isUndefined())
            stream.insert(QStringLiteral("tv_archive_duration"), change->second);
        // toObject() gave a copy, so the changed stream has to be stored back.
        streams[i] = stream;
    }
    return QJsonDocument(streams).toJson(QJsonDocument::Compact);
}

QList<FakeXtreamServer::TimeshiftRequest> FakeXtreamServer::timeshiftRequests() const
{
    QList<TimeshiftRequest> out;
    for (const RecordedRequest &r : m_http.requests()) {
        const QStringList segments = pathSegments(r.target);
        // /timeshift/demo/s3cret/60/2026-12-17:01-00/10000.ts gives minutes "60", start
        // "2026-12-17:01-00", stream "10000" and extension "ts". Credentials aren't checked here,
        // so refused requests are listed as well.
        if (segments.size() != 7 || segments[1] != u"timeshift")
            continue;
        const QString file = segments[6];
        // The last dot separates the extension; without one the whole name is the stream id and
        // the extension is empty.
        const qsizetype dot = file.lastIndexOf(u'.');
        out.append({segments[2], segments[3], segments[4], segments[5], dot < 0 ? file : file.left(dot),
                    dot < 0 ? QString() : file.mid(dot + 1)});
    }
    return out;
}

QByteArray FakeXtreamServer::styled(QByteArray json) const
{
    // Turns "category_id":"201" into "category_id":201. The closing quote after the name keeps
    // tv_archive_duration out, and a value that isn't a whole number stays a text.
    static const QRegularExpression asNumber(
        QStringLiteral("\"(stream_id|series_id|category_id|tv_archive)\":\"(-?\\d+)\""));
    // The reverse: "stream_id":10000 becomes "stream_id":"10000". Values that are already texts
    // don't match, as a quote follows their colon. Both patterns must list the same names, or the
    // two styles would cover different fields.
    static const QRegularExpression asText(
        QStringLiteral("\"(stream_id|series_id|category_id|tv_archive)\":(-?\\d+)"));
    switch (m_idStyle) {
    case IdStyle::AsRecorded:
        return json;
    case IdStyle::Numbers:
        return QString::fromUtf8(json).replace(asNumber, QStringLiteral("\"\\1\":\\2")).toUtf8();
    case IdStyle::Texts:
        return QString::fromUtf8(json).replace(asText, QStringLiteral("\"\\1\":\"\\2\"")).toUtf8();
    }
    return json;
}

} // namespace kelm::test
