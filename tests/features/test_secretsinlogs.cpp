/*
 * Checks that a secret inside an address doesn't show up in log lines or error texts. A table
 * lists the places where an address can carry the secret, and addressWithSecret turns an entry
 * into a full address on a given origin. The first test passes these addresses straight to
 * redactUrl. The second sends them through the code that reports addresses, while LogCapture
 * collects the log and expectNoSecret searches it. The capture goes through one global pointer, so
 * only one LogCapture may exist at a time.
 */
#include "catalogue/guide/epgnotifier.h"
#include "catalogue/m3u/m3uloader.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/clock.h"
#include "core/http/httpclient.h"
#include "playback/engine/streamrequest.h"
#include "features/update/installerdownload.h"
#include "update/updatefixture.h"

#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Qt's message handler is a plain function without a user argument, so the list it fills has to be
// reachable through a global.
QStringList *capturedLines = nullptr;

// Lines are collected and not passed on to the previous handler, so they don't appear in the
// test's output while a capture is active.
void captureLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLines)
        capturedLines->append(message);
}

// Every log line of the application's categories, debug included, while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The pointer is set before the handler is installed, so that a line logged right
        // afterwards already has somewhere to go.
        capturedLines = &m_lines;
        m_previous = qInstallMessageHandler(captureLine);
        QLoggingCategory::setFilterRules(QStringLiteral("kelm.*=true"));
    }
    ~LogCapture()
    {
        // The previous handler comes back first, and the pointer is cleared before m_lines is
        // destroyed, so no later message is written to a dead list.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        capturedLines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// This value appears nowhere else in the addresses or messages built here, so finding it in a text
// means that it leaked.
constexpr char Secret[] = "Sekr3tV4lue";

// Each way an address carries a secret, as a path on the given origin ("http://127.0.0.1:port").
struct SecretForm {
    const char *name;
    const char *path; // "%1" is the secret
    // With inUserInfo the secret stands before the host and the path has no %1. userOnly matters
    // only then: it makes the secret the whole user info instead of the password after "u:".
    bool inUserInfo = false;
    bool userOnly = false;
};

// The query forms put the secret last as well as before another parameter, and one name is in
// capitals, so masking can't depend on position or letter case. The path forms have no parameter
// name to go by.
const SecretForm secretForms[] = {
    {"token", "/list.m3u?token=%1"},
    {"key", "/list.m3u?a=1&key=%1"},
    {"api_key", "/list.m3u?api_key=%1&b=2"},
    {"auth", "/list.m3u?AUTH=%1"},
    {"pass", "/get.php?username=u&pass=%1"},
    {"password", "/get.php?username=u&password=%1&type=m3u"},
    {"user info password", "/list.m3u", true, false},
    {"user info alone", "/list.m3u", true, true},
    {"xtream path", "/live/u/%1/1.ts"},
    {"xtream short path", "/u/%1/1234.ts"},
    {"timeshift path", "/timeshift/u/%1/60/2024-01-01:20-00/5.ts"},
};

QString addressWithSecret(const SecretForm &form, const QString &origin)
{
    QString path = QString::fromLatin1(form.path);
    path.replace(QStringLiteral("%1"), QLatin1String(Secret));
    // Servers may give their origin with a closing slash and the paths begin with one, so one of
    // the two is dropped.
    QString address = (origin.endsWith(u'/') ? origin.chopped(1) : origin) + path;
    if (form.inUserInfo) {
        const QString userInfo = form.userOnly ? QString::fromLatin1(Secret) : QStringLiteral("u:") + Secret;
        address.replace(QStringLiteral("://"), QStringLiteral("://") + userInfo + u'@');
    }
    return address;
}

void expectNoSecret(const QStringList &texts, const char *form, const char *path)
{
    // Without this check an empty list would pass the loop below without a single comparison, and
    // a path that stopped logging would go unnoticed.
    ASSERT_FALSE(texts.isEmpty()) << path << " said nothing about " << form;
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(QLatin1String(Secret))) << path << " / " << form << ": " << text.toStdString();
}

class FixedClock : public Clock {
public:
    qint64 nowMs() const override { return 1'750'000'000'000; }
};

// Reports itself as supported and accepts the file, so the failure in the installer case comes
// from the download and not from an earlier refusal.
struct AcceptingRunner final : InstallerRunner {
    bool supported() const override { return true; }
    Report verify(const InstallerFile &, const QString &) override { return {installer::Outcome::Ok, {}}; }
    Report launch(const InstallerFile &, const QString &) override { return {installer::Outcome::Ok, {}}; }
};

using SecretsInLogs = UpdateFixture;

} // namespace

TEST(RedactUrl, MasksEverySecretAnAddressCarries)
{
    for (const SecretForm &form : secretForms) {
        const QString address = addressWithSecret(form, QStringLiteral("http://panel.example:8080"));
        const QString shown = redactUrl(address);
        EXPECT_FALSE(shown.contains(QLatin1String(Secret))) << form.name << ": " << shown.toStdString();
        // Masking the whole address would satisfy the check above, so the host and port have to
        // survive as well.
        EXPECT_TRUE(shown.contains(QLatin1String("panel.example:8080"))) << "the host stays readable";
    }
    // What is no secret stays, so that a log still says which list or channel failed.
    EXPECT_EQ(redactUrl("http://h/get.php?username=u&password=p&type=m3u_plus"),
              "http://h/get.php?username=u&password=***&type=m3u_plus");
    // Parameter names are compared whole: "monkey" ends in "key" and "keyword" begins with it, yet
    // both values stay readable.
    EXPECT_EQ(redactUrl("http://h/epg.xml.gz?monkey=1&keyword=x"), "http://h/epg.xml.gz?monkey=1&keyword=x");
    EXPECT_EQ(redactUrl("https://h/updates/latest.json"), "https://h/updates/latest.json");
    EXPECT_EQ(redactUrl("http://h:80/a.m3u8#token=t"), "http://h:80/a.m3u8#token=***");
}

// Every form goes through each path that logs a remote address: the playlist download, the
// guide download, the player's stream messages and the installer download. Each request
// fails, so each path reports the address.
TEST_F(SecretsInLogs, NoLoggingPathShowsASecret)
{
    LoopbackHttpServer plain;
    plain.onPrefix("/", ScriptedResponse::drop());
    server->onPrefix("/", ScriptedResponse::drop());
    QTemporaryDir guideFolder;
    ASSERT_TRUE(guideFolder.isValid());
    BoxStore guideStore;
    guideStore.initialise(guideFolder.path());
    ASSERT_TRUE(guideStore.open(BoxNames::settings).ok());
    // The guide notifier is handed this clock and the store, so both are declared before it and
    // outlive it.
    FixedClock fixedClock;
    EpgNotifier guide(guideFolder.path(), Settings(&guideStore), fixedClock);
    guide.setDownloadIdleTimeout(2s);
    QTemporaryDir installerFolder;
    ASSERT_TRUE(installerFolder.isValid());

    for (const SecretForm &form : secretForms) {
        const QString address = addressWithSecret(form, plain.url(QString()));
        {
            // Each path has its own block, so its capture ends before the next begins and a leaked
            // line is reported under the right path.
            LogCapture log;
            const Result<ContentList> list = runTask(fetchM3u(address, QStringLiteral("acc")), 20s);
            ASSERT_FALSE(list.ok());
            // The error text is searched along with the log, because it carries the failure on to
            // the caller.
            expectNoSecret(log.lines() + QStringList{list.errorMessage()}, form.name, "playlist");
        }
        {
            LogCapture log;
            runTask(guide.refreshEpgSources({address}), 20s);
            expectNoSecret(log.lines(), form.name, "guide");
        }
        {
            const QString engineMessage = QStringLiteral("Failed to open %1.").arg(address);
            // No player runs here. The two redaction functions get the kinds of text they have to
            // handle: an engine message with the address inside a sentence, and an address
            // followed by a "|" and stream options.
            expectNoSecret({redactEngineText(engineMessage), streamUrlForLog(address + QStringLiteral("|User-Agent=x"))},
                           form.name, "player");
        }
        {
            LogCapture log;
            // The installer download accepts only https, so this form is built on the fixture's
            // own server instead of the plain one.
            const QString https = addressWithSecret(form, server->url(QString()));
            InstallerDownloadContext context{transport(), installerFolder.path(), std::make_shared<AcceptingRunner>(),
                                             QStringLiteral("p")};
            const Result<InstallerFile> file = runTask(
                downloadInstaller({QStringLiteral("4.1"), {}, {}, https, false}, {}, context), 20s);
            ASSERT_FALSE(file.ok());
            expectNoSecret(log.lines() + QStringList{file.errorMessage()}, form.name, "installer");
        }
    }
}
