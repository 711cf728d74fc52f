// The installer download and its launch, against a loopback HTTPS server.
#include "core/settings/settingskeys.h"
#include "updatefixture.h"

#include "support/gzip.h"

#include "features/update/installerdownloadnotifier.h"
#include "features/update/updatesettings.h"
#include "support/waitfor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// An executable-looking body: the DOS header signature, then filler.
QByteArray exeBody(qint64 size)
{
    // The size must be at least 2, because the two signature bytes are written without a check.
    QByteArray body(size, '\0');
    body[0] = 'M';
    body[1] = 'Z';
    // The filler is the same on each run and repeats after 251 bytes: index 2 gives 62, index 9
    // gives 279 % 251 = 28. Comparing content and hash can therefore reveal missing or shifted
    // bytes.
    for (qint64 i = 2; i < size; ++i)
        body[i] = char(i * 31 % 251);
    return body;
}

// Stands in for the system's trust check and start, and records what it was asked.
struct FakeRunner final : InstallerRunner {
    bool supportedHere = true;
    // Both outcomes can be changed between calls, so one test can let the check after the download
    // pass and have the launch refused.
    installer::Outcome verifyOutcome = installer::Outcome::Ok;
    installer::Outcome launchOutcome = installer::Outcome::Ok;
    QList<InstallerFile> verified;
    QList<InstallerFile> launched;
    // Filled by verify and by launch, in call order, so the first entry belongs to the check after
    // the download.
    QStringList publishers;

    bool supported() const override { return supportedHere; }
    Report verify(const InstallerFile &file, const QString &publisher) override
    {
        verified << file;
        publishers << publisher;
        return {verifyOutcome, QStringLiteral("signature de test refusée")};
    }
    Report launch(const InstallerFile &file, const QString &publisher) override
    {
        launched << file;
        publishers << publisher;
        return {launchOutcome, QStringLiteral("lancement de test refusé")};
    }
};

struct Installer : UpdateFixture {
    void SetUp() override
    {
        // The base has to be set up first, since the container and the transport used below come
        // from it.
        UpdateFixture::SetUp();
        ASSERT_TRUE(temp.isValid());
        set(SettingsKeys::updatePublisher.name, QStringLiteral("Kelm Test Publisher"));
        notifier = std::make_unique<InstallerDownloadNotifier>(*container);
        notifier->setTransport(transport());
        notifier->setTempFolder(temp.path());
        // The test keeps its own share of the runner, so it can change the outcomes and read the
        // records while the notifier uses it.
        notifier->setRunner(runner);
        // A successful launch asks the application to exit. Recording the code instead keeps the
        // test process running and lets the tests see whether an exit was requested.
        notifier->setExitFunction([this](int code) { exitCodes << code; });
        // Stores a copy of the state at each change, so the tests can check the whole sequence and
        // not only where it ended.
        QObject::connect(notifier.get(), &StateHolderBase::changed, [this] { seen << notifier->value(); });
    }
    void TearDown() override
    {
        // The notifier was built on the container and its callbacks write to this fixture, so it
        // goes before the base takes its own parts down.
        notifier.reset();
        UpdateFixture::TearDown();
    }

    UpdateInfo release(const QString &path = QStringLiteral("/files/setup.exe")) const
    {
        return {QStringLiteral("4.1"), QStringLiteral("2026-02-01"), QString(), server->url(path), false};
    }
    QString target() const { return installerPath(temp.path(), QStringLiteral("4.1")); }
    // Hidden files are included, so a partial download under a dotted name would count as a
    // leftover too.
    QStringList leftovers() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden); }
    // Runs the event loop until the task ends, for at most 30 s. The task's result is dropped: the
    // tests judge the outcome by the notifier's state and the files.
    void download(const UpdateInfo &info) { runTask(notifier->startInstallerDownload(info), 30s); }

    QTemporaryDir temp;
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::unique_ptr<InstallerDownloadNotifier> notifier;
    QList<InstallerDownloadProgress> seen;
    QList<int> exitCodes;
};

} // namespace

TEST_F(Installer, DownloadsWithProgressChecksTheFileAndLaunchesIt)
{
    // At the throttled rate of 4,000,000 bytes a second this body takes about a quarter of a
    // second, which leaves time for progress values between 0 and 1.
    const QByteArray body = exeBody(1'000'000);
    // Slow enough that the test sees the bar between empty and full.
    server->on("/files/setup.exe", ScriptedResponse::text(body, 200, "application/octet-stream").throttled(4'000'000));
    download(release());

    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), (InstallerDownloadProgress{DownloadState::downloading, 0.0, std::nullopt}));
    EXPECT_EQ(seen.last(), (InstallerDownloadProgress{DownloadState::done, 1.0, std::nullopt}));
    const bool partway = std::any_of(seen.begin(), seen.end(), [](const InstallerDownloadProgress &p) {
        return p.state == DownloadState::downloading && p.progress > 0.0 && p.progress < 1.0;
    });
    EXPECT_TRUE(partway) << "progress is published as the body arrives";
    // The tiny tolerance allows for floating-point rounding, while a real step backwards still
    // fails.
    for (qsizetype i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].progress, seen[i - 1].progress - 1e-12) << "never goes back";

    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    // Only the final name may remain, so anything the download used on the way has to be renamed
    // or removed by now.
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("KELM_PRO_4.1.exe")});
    ASSERT_TRUE(notifier->installer().has_value());
    EXPECT_EQ(notifier->installer()->size, body.size());
    EXPECT_EQ(notifier->installer()->sha256, QCryptographicHash::hash(body, QCryptographicHash::Sha256));
    ASSERT_EQ(runner->verified.size(), 1) << "trust is checked before the download counts as done";
    EXPECT_EQ(runner->publishers.first(), "Kelm Test Publisher");

    notifier->launchInstaller();
    ASSERT_EQ(runner->launched.size(), 1);
    // The launch gets the path and hash recorded at download time, which lets the runner notice a
    // file that changed in between.
    EXPECT_EQ(runner->launched.first().path, target());
    EXPECT_EQ(runner->launched.first().sha256, notifier->installer()->sha256)
        << "the launch checks the same size and hash again";
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(Installer, WithoutAnAnnouncedLengthTheBarWaitsForTheEnd)
{
    // A chunked body has no Content-Length, so there is no total to divide by and the progress
    // stays at 0 until the state becomes done.
    server->on("/files/setup.exe", ScriptedResponse::text(exeBody(300'000), 200, "application/octet-stream").chunked(10'000));
    download(release());
    ASSERT_EQ(seen.last().state, DownloadState::done);
    for (const InstallerDownloadProgress &p : seen)
        if (p.state == DownloadState::downloading)
            EXPECT_EQ(p.progress, 0.0);
}

TEST_F(Installer, AFailedDownloadLeavesNoFileAndNothingToLaunch)
{
    const QByteArray body = exeBody(200'000);
    QByteArray cutGzip = gzipCompress(body);
    // The transfer itself arrives complete, with a matching length. Only unpacking shows that the
    // data stops in the middle.
    cutGzip.chop(cutGzip.size() / 2);
    const struct {
        const char *what;
        ScriptedResponse response;
    } cases[] = {
        {"404 with a page", ScriptedResponse::text("<html>not found</html>", 404, "text/html")},
        {"connection drops halfway", ScriptedResponse::text(body, 200, "application/octet-stream").resetAfter(100'000)},
        {"body shorter than announced", ScriptedResponse::text(body, 200, "application/octet-stream").closeAfter(150'000)},
        {"not a Windows program", ScriptedResponse::text(QByteArray(5000, 'x'), 200, "application/octet-stream")},
        {"empty body", ScriptedResponse::text({}, 200, "application/octet-stream")},
        {"larger than an installer can be", ScriptedResponse::text(exeBody(600'000), 200, "application/octet-stream")},
        {"headers never come", ScriptedResponse::hang()},
        {"trickling past the deadline", ScriptedResponse::text(body, 200, "application/octet-stream").throttled(40'000)},
        {"status 500", ScriptedResponse::withStatus(500)},
        {"gzip cut short", ScriptedResponse::text(cutGzip, 200, "application/octet-stream").header("Content-Encoding", "gzip")},
    };
    // The transport's bound, lowered here from the profile's 512 MiB, and its deadlines.
    UpdateTransport bounded = transport();
    // Each bound is there for certain cases. 400,000 bytes rejects the 600,000-byte body but lets
    // the 200,000-byte one through. The idle limit ends the server that sends nothing. The total
    // limit ends the trickle, which keeps sending and would need 200,000 / 40,000 = 5 s.
    bounded.options.maxBodyBytes = 400'000;
    bounded.options.idleTimeout = 800ms;
    bounded.options.totalTimeout = 2s;
    notifier->setTransport(bounded);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that the last entry can't be a state left by the case before.
        seen.clear();
        server->on("/files/setup.exe", c.response);
        download(release());
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last().state, DownloadState::error);
        EXPECT_EQ(seen.last().failure, InstallerFailure::download);
        EXPECT_TRUE(seen.last().errorText.has_value());
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
        EXPECT_FALSE(notifier->installer().has_value());
        // Launching after a failure has to do nothing: no installer is held, so the runner must
        // not be asked.
        notifier->launchInstaller();
        EXPECT_TRUE(runner->launched.isEmpty());
    }
    // The runner keeps its records across the loop, so one check here covers all the cases.
    EXPECT_TRUE(runner->verified.isEmpty()) << "a broken download never reaches the trust check";
    EXPECT_TRUE(exitCodes.isEmpty());

    // From the error state the button starts again.
    server->on("/files/setup.exe", ScriptedResponse::text(body, 200, "application/octet-stream"));
    // The lowered bounds still apply, and this 200,000-byte body fits within them.
    download(release());
    EXPECT_EQ(notifier->value().state, DownloadState::done);
}

TEST_F(Installer, AStalledDownloadEndsWhenNoByteComesForTheIdleLimit)
{
    UpdateTransport t = transport();
    t.options.idleTimeout = 500ms;
    notifier->setTransport(t);
    // The connection stays open after 30,000 bytes, so there is no close or reset to notice. Only
    // the 500 ms without data can end the download.
    server->on("/files/setup.exe", ScriptedResponse::text(exeBody(100'000), 200, "application/octet-stream").stallAfter(30'000));
    download(release());
    EXPECT_EQ(notifier->value().state, DownloadState::error);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Installer, AnOldInstallerOfTheSameVersionGoesBeforeTheNewDownload)
{
    {
        // The inner block closes the file before the download starts. Its bytes are then on disk,
        // and no open handle can stand in the way of the deletion.
        QFile old(target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("MZ old installer");
    }
    server->on("/files/setup.exe", ScriptedResponse::text(exeBody(50'000), 200, "application/octet-stream").stallAfter(10'000));
    // The returned task isn't waited for. The body stalls after 10,000 bytes, so the download is
    // still in progress for the checks that follow.
    notifier->startInstallerDownload(release()); // runs on while the test looks
    // The old file is looked for only after the request has reached the server, so its deletion is
    // tied to a download that has really begun.
    ASSERT_TRUE(server->waitForRequests(1));
    ASSERT_TRUE(waitFor([&] { return server->openConnectionCount() > 0; }));
    EXPECT_FALSE(QFile::exists(target())) << "deleted before the new body is written";
    EXPECT_EQ(notifier->value().state, DownloadState::downloading);
    notifier->startInstallerDownload(release()); // disabled while downloading: no second request
    // A second request would need the event loop to reach the server, so the loop runs briefly
    // before the count is read.
    spinFor(100ms);
    EXPECT_EQ(server->requestCount(), 1);
}

TEST_F(Installer, OnlyHttpsAndPlainVersionsAreFetched)
{
    // The server offers a valid program, so an error below can only come from refusing the address
    // or the version.
    server->on("/files/setup.exe", ScriptedResponse::text(exeBody(10'000), 200, "application/octet-stream"));
    UpdateInfo plain = release();
    plain.downloadUrl.replace("https://", "http://");
    UpdateInfo traversing = release();
    // The version becomes part of the file name under the temp folder. With "../../" in it, the
    // path would lead out of that folder.
    traversing.version = QStringLiteral("../../4.1");
    for (const UpdateInfo &info : {plain, traversing}) {
        SCOPED_TRACE(info.downloadUrl.toStdString() + " " + info.version.toStdString());
        download(info);
        EXPECT_EQ(notifier->value().state, DownloadState::error);
    }
    // Zero requests shows that both are turned down before a connection is made, not after a
    // failed transfer.
    EXPECT_EQ(server->requestCount(), 0);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Installer, AnInstallerThatFailsTheTrustCheckIsDeletedAndSaysWhy)
{
    server->on("/files/setup.exe", ScriptedResponse::text(exeBody(20'000), 200, "application/octet-stream"));

    // Refused right after the download.
    runner->verifyOutcome = installer::Outcome::Refused;
    download(release());
    EXPECT_EQ(notifier->value().state, DownloadState::error);
    EXPECT_EQ(notifier->value().failure, InstallerFailure::refused);
    EXPECT_TRUE(leftovers().isEmpty());

    // Refused again at the launch (the file changed meanwhile): deleted, nothing starts, the
    // app stays.
    runner->verifyOutcome = installer::Outcome::Ok;
    download(release());
    // This has to hold before the launch, as the launch needs a finished download to refuse.
    ASSERT_EQ(notifier->value().state, DownloadState::done);
    runner->launchOutcome = installer::Outcome::Refused;
    notifier->launchInstaller();
    EXPECT_EQ(notifier->value().state, DownloadState::error);
    EXPECT_EQ(notifier->value().failure, InstallerFailure::refused);
    EXPECT_FALSE(notifier->installer().has_value());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());

    // A start that fails leaves everything as it was and the app open.
    runner->launchOutcome = installer::Outcome::StartFailed;
    // The refused launch deleted the file, so a new download is needed before the next launch can
    // be tried.
    download(release());
    notifier->launchInstaller();
    // Unlike a refusal, a failed start says nothing against the file. The state stays done and the
    // installer is kept, so the user can try the launch again without another download.
    EXPECT_EQ(notifier->value().state, DownloadState::done);
    EXPECT_TRUE(notifier->installer().has_value());
    EXPECT_TRUE(exitCodes.isEmpty());
}

TEST_F(Installer, OnThisSystemThereIsNoInstallerToRun)
{
    server->on("/files/setup.exe", ScriptedResponse::text(exeBody(20'000), 200, "application/octet-stream"));
    // Replaces the fake with the runner of the system the test runs on. The test expects a system
    // where that runner reports that it can't run installers.
    notifier->setRunner(systemInstallerRunner());
    download(release());
    EXPECT_EQ(notifier->value().state, DownloadState::error);
    EXPECT_EQ(notifier->value().failure, InstallerFailure::unsupported);
    EXPECT_EQ(server->requestCount(), 0) << "nothing is downloaded that could never run";
    // With no download there is nothing to start, so the launch leaves the application open here
    // as well.
    notifier->launchInstaller();
    EXPECT_TRUE(exitCodes.isEmpty());
}
