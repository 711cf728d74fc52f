#pragma once

#include "support/loopbackhttpserver.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace kelm::test {

// An Xtream-Codes panel on loopback, answering from replies recorded on real and mock panels
// (tests/data/xtream/) unless a test scripts them:
// - /player_api.php without action: the account info; with action get_live_categories,
//   get_vod_categories, get_series_categories, get_live_streams, get_vod_streams, get_series,
//   get_series_info (series_id), get_vod_info (vod_id), get_short_epg and
//   get_simple_data_table (stream_id, titles in Base64); an unknown action gets "[]".
// - /live/, /movie/, /series/ and /timeshift/ stream paths, and /xmltv.php.
// Like real panels it checks the credentials on every request and answers a wrong pair with
// {"user_info":{"auth":0}} and status 200 on the API, 401 on streams and guide.
// Runs on the test's thread, so scripting it between requests needs no locking.
class FakeXtreamServer {
public:
    // One programme of a channel's archive, times as the panel's wall time ("2026-12-17 01:00:00").
    struct ArchiveProgramme {
        QString start;
        QString end;
        QString title;
        QString description;
    };

    // A timeshift request as the panel read it from its path.
    struct TimeshiftRequest {
        QString user;
        QString pass;
        QString minutes;
        QString start; // "yyyy-MM-dd:HH-mm", the panel's wall time
        QString streamId;
        QString extension;
    };

    enum class IdStyle {
        AsRecorded,
        Numbers, // stream_id, series_id, category_id, tv_archive as JSON numbers
        Texts,   // the same as JSON texts, as many panels send them
    };

    // get_series_info of odd panels, by series_id (besides the recorded 30000 and 1):
    static constexpr char OddSeriesId[] = "31000";  // odd_get_series_info.json
    static constexpr char HtmlSeriesId[] = "31001"; // a maintenance page, status 200
    static constexpr char CutSeriesId[] = "31002";  // the recorded reply, cut after 300 bytes
    static constexpr char LongSeriesId[] = "31003"; // 30 seasons of 50 episodes

    FakeXtreamServer(QString user = QStringLiteral("demo"), QString pass = QStringLiteral("s3cret"));

    // The series information of LongSeriesId: seasons 1..`seasons`, episodes 1..`episodes`,
    // episode ids "<season * 1000 + episode>".
    static QByteArray longSeriesInfo(int seasons = 30, int episodes = 50);

    // "http://127.0.0.1:<port>": the server URL in normal form.
    QString host() const { return m_http.url(QString()).chopped(1); }
    QString user() const { return m_user; }
    QString pass() const { return m_pass; }
    void setCredentials(QString user, QString pass);

    void setIdStyle(IdStyle style) { m_idStyle = style; }
    // Every live stream's epg_channel_id becomes null.
    void setNullEpgChannelIds(bool on) { m_nullEpgIds = on; }
    // Wrong credentials on the API get this status (with an HTML page) instead of auth 0.
    void setRefusalStatus(int status) { m_refusalStatus = status; }

    // The zone the account information names (server_info.timezone); "UTC" as recorded.
    void setTimeZone(const QString &zone) { m_timeZone = zone; }
    // get_simple_data_table for this stream answers with these programmes, titles and
    // descriptions in Base64 as panels send them; other streams keep the recorded table.
    void setArchive(const QString &streamId, const QList<ArchiveProgramme> &programmes);
    // The live list gives this stream these tv_archive and tv_archive_duration values (an
    // undefined QJsonValue leaves the key out): a channel without archive, or a short one.
    void setLiveArchive(const QString &streamId, const QJsonValue &tvArchive, const QJsonValue &days);

    // Answers an action (or "" for the account info) with these replies in turn; the last one
    // repeats. Stalls, resets, HTML pages and broken bodies are ScriptedResponses too.
    void answer(const QString &action, QList<ScriptedResponse> replies);
    void answer(const QString &action, ScriptedResponse reply) { answer(action, QList{reply}); }
    // Answers every API call with this reply (a panel that is down or behind a proxy error).
    void answerAll(ScriptedResponse reply);
    // Back to the recorded replies.
    void resetAnswers();

    // A panel's HTML error page, as sent by its web server or a proxy in front of it.
    static ScriptedResponse htmlPage(int status, const QByteArray &title = "Service Unavailable");

    int apiCount(const QString &action) const;
    // The timeshift requests received so far, in order.
    QList<TimeshiftRequest> timeshiftRequests() const;
    QList<RecordedRequest> apiRequests(const QString &action = {}) const;
    LoopbackHttpServer &http() { return m_http; }

    static QByteArray recorded(const QString &fileName);

private:
    ScriptedResponse api(const RecordedRequest &request);
    ScriptedResponse defaultApi(const QString &action, const RecordedRequest &request) const;
    ScriptedResponse stream(const RecordedRequest &request) const;
    ScriptedResponse xmltv(const RecordedRequest &request) const;
    bool credentialsMatch(const QString &user, const QString &pass) const;
    QByteArray styled(QByteArray json) const;
    QByteArray withLiveArchive(const QByteArray &json) const;

    LoopbackHttpServer m_http{LoopbackHttpServer::Threading::CallerThread};
    QString m_user;
    QString m_pass;
    IdStyle m_idStyle = IdStyle::AsRecorded;
    bool m_nullEpgIds = false;
    int m_refusalStatus = 200;
    QHash<QString, QList<ScriptedResponse>> m_scripted;
    QString m_timeZone = QStringLiteral("UTC");
    QHash<QString, QByteArray> m_archives;
    QHash<QString, QPair<QJsonValue, QJsonValue>> m_liveArchive;
    std::optional<ScriptedResponse> m_all;
};

} // namespace kelm::test
