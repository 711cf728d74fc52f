/*
 * Runs a catalogue load and a retrying client against a fake server that fails in scripted ways,
 * then searches the captured log lines and the returned error for the password, raw and encoded.
 * Capturing goes through a file-wide pointer, because a Qt message handler is a plain function
 * without a context argument. The capture must therefore start before the first request, and only
 * one may live at a time.
 */
#include "catalogue/xtream/xtreamapi.h"
#include "catalogue/xtream/xtreamcatalogueloader.h"
#include "catalogue/xtream/xtreamurls.h"
#include "core/http/httpprofile.h"

#include "support/fakextreamserver.h"
#include "support/waitfor.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Borrowed from the living LogCapture; while it is null, messages that reach the handler are
// dropped.
QStringList *capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        capturedLog->append(message);
}

// Collects every log line (debug included) while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // Set before the handler is installed, so that the first message already has a list to go
        // to.
        capturedLog = &m_lines;
        m_previous = qInstallMessageHandler(captureMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("kelm.*=true"));
    }
    ~LogCapture()
    {
        // The previous handler returns before the pointer is cleared and the list destroyed.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        capturedLog = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(XtreamSecrets, FailingRequestsNeverLogThePassword)
{
    // The slash and the ampersand are where a mask could stop too early. "hunter2" stands between
    // them and is the same in the raw and the encoded form, so a leaked tail is found either way.
    const QString password = QStringLiteral("Zq9/hunter2&Zq9");
    const QString encoded = encodeXtreamComponent(password);
    FakeXtreamServer server(QStringLiteral("demo"), password);
    const XtreamAccount account{server.host(), server.user(), password};

    LogCapture log;
    // Catalogue: categories time out, streams answer with error pages.
    server.answer(QStringLiteral("get_live_categories"), ScriptedResponse::hang());
    server.answer(QStringLiteral("get_vod_categories"), FakeXtreamServer::htmlPage(404, "Not Found"));
    server.answer(QStringLiteral("get_live_streams"), FakeXtreamServer::htmlPage(502, "Bad Gateway"));
    server.answer(QStringLiteral("get_vod_streams"), FakeXtreamServer::htmlPage(200));
    server.answer(QStringLiteral("get_series"), ScriptedResponse::json("[]").resetAfter(0));
    HttpOptions options = httpProfileOptions(HttpProfile::Catalogue);
    // The short idle limit ends the hanging categories request quickly.
    options.idleTimeout = 300ms;
    const Result<ContentList> items = runTask(loadXtreamCatalogue(account, QStringLiteral("p"), options));
    ASSERT_FALSE(items.ok());

    // Retrying client: every attempt fails.
    XtreamApiOptions apiOptions;
    apiOptions.http.idleTimeout = 300ms;
    apiOptions.retryUnit = 1ms;
    server.answer(QStringLiteral("get_series_info"), QList{ScriptedResponse::withStatus(500), ScriptedResponse::hang()});
    EXPECT_FALSE(runTask(XtreamApi(account, apiOptions).fetchSeriesInfo(QStringLiteral("1"))).has_value());

    ASSERT_FALSE(log.lines().isEmpty()); // the failures were reported...
    for (const QString &line : log.lines() + QStringList{items.errorMessage()}) {
        EXPECT_FALSE(line.contains(u"hunter2")) << line.toStdString(); // ...without the secret
        EXPECT_FALSE(line.contains(encoded)) << line.toStdString();
    }
}
