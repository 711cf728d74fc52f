/*
 * Drives the download queue end to end: a loopback server sends short generated films at a chosen
 * speed, ffmpeg fetches them, and the tests compare job states, the list kept in settings and the
 * files on disk. A test normally opens a Queue first, enqueues films, then waits for the
 * asynchronous end of the jobs before it checks them. Two tests take the notifier from the
 * container instead: one because the stored list must exist before the queue does, the other
 * because the screen's model reads the container's own queue. Paths can be written out in full
 * because the clock is fixed.
 */
#include "catalogue/local/localitem.h"
#include "core/navigation/navigator.h"
#include "core/settings/settingskeys.h"
#include "recording/downloads/downloadedfile.h"
#include "recording/downloads/downloadjobmodel.h"
#include "recording/downloads/downloadsnotifier.h"

#include "playback/playbacktestsupport.h"
#include "recordingtestsupport.h"
#include "support/loopbackhttpserver.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The fixed instant ends up in file names as 20260115_210509; the single-digit month, minute and
// second show that the stamp is padded with zeros.
const QDateTime kNow(QDate(2026, 1, 15), QTime(21, 5, 9), Qt::UTC);

// A film of the catalogue served by the loopback server, sent in about `sendSeconds`. An MP4
// with its index first: ffmpeg knows its duration at once (an MPEG-TS is read for seconds
// first, to the end and back, before its duration is known). With `pauseHalfWay`, the server
// stops that long after half the film: ffmpeg's first report after the pause says about half,
// however late a loaded machine lets ffmpeg start or the test read its reports.
QString serveFilm(LoopbackHttpServer &server, const QString &path, double clipSeconds, double sendSeconds,
                  std::chrono::milliseconds pauseHalfWay = 0ms)
{
    ClipSpec spec;
    spec.seconds = clipSeconds;
    const auto clip = TestMedia::clip(spec);
    // A clip that could not be made is reported here, but the function still has to return an
    // address, so it goes on with an empty path and a size of 0.
    EXPECT_TRUE(clip.ok()) << (clip ? std::string() : clip.errorMessage().toStdString());
    const qint64 size = QFileInfo(clip.valueOr(QString())).size();
    ScriptedResponse response = ScriptedResponse::file(clip.valueOr(QString()), "video/mp4");
    // Bytes to send per second: a film of 400000 bytes with sendSeconds 4 goes out at 100000 a
    // second. The floor of 1 keeps the rate above zero when the clip is missing or smaller than
    // the number of seconds.
    response.throttled(qMax<qint64>(1, qint64(double(size) / sendSeconds)));
    if (pauseHalfWay > 0ms)
        response.stallAfter(size / 2, pauseHalfWay);
    // The answer has to be registered before the address is handed to the queue, as a job may
    // start within the enqueue call.
    server.on(path, response);
    return server.url(path);
}

ContentItem film(const QString &id, const QString &name, const QString &url)
{
    return ContentItem(id, name, QStringLiteral("Films"), url, QStringLiteral("http://img/%1.jpg").arg(id));
}

// The notifier is declared last, so it is destroyed first, while the settings, the clock and the
// server it works with still exist.
struct Queue {
    RecordingData data;
    TestClock clock{kNow};
    LoopbackHttpServer server;
    std::unique_ptr<DownloadsNotifier> downloads;

    // Has to run before job(), status() or finished(), which all go through the downloads pointer.
    // The short stop times keep a test from waiting long on an ffmpeg that has to be stopped.
    void open()
    {
        DownloadOptions options;
        options.stopTimes = quickStopTimes();
        downloads = std::make_unique<DownloadsNotifier>(data.settings(), clock, options);
        downloads->loadDownloads();
    }
    QString folder() const { return data.documents() + "/KELM_Downloads"; }
    // An unknown id gives a default job, so a wrong id shows up as a failed comparison rather than
    // as access to an empty optional.
    DownloadJob job(const QString &id) const { return downloads->findJob(id).value_or(DownloadJob{}); }
    DownloadStatus status(const QString &id) const { return job(id).status; }
    // True however the job ended, so callers check the status afterwards to tell completed from
    // failed or cancelled.
    bool finished(const QString &id) const { return !job(id).isActive(); }
    // The list as stored in settingsBox, read back through the reading rules.
    std::vector<DownloadJob> stored() const
    {
        // A list that was never written counts as empty. An entry that cannot be read becomes a
        // default job instead of being dropped, so the size still equals the number of stored
        // entries.
        std::vector<DownloadJob> jobs;
        for (const BoxValue &v : data.settings().read(SettingsKeys::downloadsList).value().value_or(BoxValue::List{}))
            jobs.push_back(downloadJobFromValue(v).valueOr(DownloadJob{}));
        return jobs;
    }
};

// Every navigator call of a test, instead of screens.
struct RecordingNavigator final : Navigator {
    std::vector<ContentList> opened;
    void push(Route route) override
    {
        // Routes that do not open the player give null here and are ignored, so the size of opened
        // counts player openings alone. The route is this function's own copy, which allows its
        // items to be moved out.
        if (auto *player = std::get_if<PlayerArguments>(&route.arguments))
            opened.push_back(std::move(player->items));
    }
    void replace(Route) override {}
    void replaceAll(Route) override {}
    void pop() override {}
    void showMessage(QString, MessageKind) override {}
};

} // namespace

// The states are checked straight after the two enqueue calls, with no wait: the first job must
// already be running and the second must be held back because of it.
TEST(DownloadQueue, JobsRunOneAtATimeWithProgressAndEndAsPlayableFiles)
{
    Queue q;
    q.open();
    // Sent over 4 s with a pause half way: ffmpeg reports its progress twice a second, and the
    // report that follows the pause is about half, so even a loaded machine that starts ffmpeg
    // late or reads its output late sees the download part way through.
    const QString a =
        q.downloads->enqueueDownload(film("v1", "Le Film: 1", serveFilm(q.server, "/movie/u/p/1.mp4", 4, 4, 2s))).valueOr("");
    // The second argument chooses the container. The first job leaves it out and ends as .mp4,
    // while this one turns an MP4 source into a Matroska file.
    const QString b = q.downloads->enqueueDownload(film("v2", "Autre", serveFilm(q.server, "/movie/u/p/2.mp4", 3, 1)), "mkv").valueOr("");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(q.status(a), DownloadStatus::downloading);
    EXPECT_EQ(q.status(b), DownloadStatus::queued);
    // Both jobs are written to settings as soon as they are accepted, not when they finish.
    EXPECT_EQ(q.stored().size(), 2u);

    std::vector<double> progressOfA;
    bool bothRan = false;
    // Samples are taken at each change signal rather than by polling, so a brief overlap of the
    // two jobs or a step back in progress cannot slip between two looks.
    QObject::connect(q.downloads.get(), &StateHolderBase::changed, q.downloads.get(), [&] {
        if (q.status(a) == DownloadStatus::downloading)
            progressOfA.push_back(q.job(a).progress);
        // Once true it stays true: a single moment with both jobs downloading is enough to fail
        // the test.
        bothRan |= q.status(a) == DownloadStatus::downloading && q.status(b) == DownloadStatus::downloading;
    });
    ASSERT_TRUE(waitFor([&] { return q.finished(a) && q.finished(b); }, 30s));
    EXPECT_FALSE(bothRan);
    EXPECT_TRUE(std::any_of(progressOfA.begin(), progressOfA.end(), [](double p) { return p > 0.05 && p < 0.95; }))
        << "progress moved through the download: " << ::testing::PrintToString(progressOfA);
    // Equal neighbours are allowed, since a change that is not about progress repeats the last
    // value; only a decrease fails.
    EXPECT_TRUE(std::is_sorted(progressOfA.begin(), progressOfA.end()));

    const DownloadJob done = q.job(a);
    ASSERT_EQ(done.status, DownloadStatus::completed) << done.error.value_or("").toStdString();
    EXPECT_EQ(done.progress, 1.0);
    ASSERT_TRUE(done.path.has_value());
    // Traced from the title: "Le Film: 1" loses its colon and becomes "Le Film 1", then gets DL_
    // in front and the clock's stamp and the extension behind.
    EXPECT_EQ(*done.path, q.folder() + "/DL_Le Film 1_20260115_210509.mp4");
    EXPECT_EQ(done.size, QFileInfo(*done.path).size());
    EXPECT_TRUE(playsToItsEnd(*done.path));
    // The whole 4 s film must be there. The margin of 0.3 s covers audio and video frames that do
    // not end exactly on the second.
    EXPECT_NEAR(TestMedia::probe(*done.path)->durationSeconds, 4.0, 0.3);
    // The job keeps the plain path with its spaces; only the address made for the player is
    // percent-encoded.
    EXPECT_EQ(q.downloads->fileUrlOf(done), "file://" + q.folder() + "/DL_Le%20Film%201_20260115_210509.mp4");

    const DownloadJob mkv = q.job(b);
    ASSERT_EQ(mkv.status, DownloadStatus::completed);
    EXPECT_TRUE(mkv.path->endsWith(".mkv"));
    // FFmpeg uses this one name for both containers of the Matroska family, so the extension is
    // checked separately above.
    EXPECT_EQ(TestMedia::probe(*mkv.path)->formatName, "matroska,webm");

    const auto stored = q.stored();
    ASSERT_EQ(stored.size(), 2u);
    // Whole jobs are compared, in the order they were enqueued: the stored copy must carry the
    // final status, path and size, not those of an earlier save.
    EXPECT_EQ(stored[0], done);
    EXPECT_EQ(stored[1], mkv);
}

TEST(DownloadQueue, AFailedJobSaysWhyWithoutSecretsAndTheQueueGoesOn)
{
    Queue q;
    // Created before open(), so that lines logged while the list loads are captured too.
    LogCapture log;
    q.open();
    // No answer was registered for this path, so ffmpeg gets no film and the job fails.
    const QString gone = q.downloads->enqueueDownload(film("v1", "Gone", q.server.url("/movie/bob/s3cret/404.mp4"))).valueOr("");
    const QString next = q.downloads->enqueueDownload(film("v2", "Next", serveFilm(q.server, "/movie/bob/s3cret/2.mp4", 2, 0.3))).valueOr("");
    ASSERT_TRUE(waitFor([&] { return q.finished(gone) && q.finished(next); }, 30s));
    EXPECT_EQ(q.status(gone), DownloadStatus::failed);
    EXPECT_TRUE(q.job(gone).error.value_or("").startsWith("FFmpeg code: ")) << q.job(gone).error->toStdString();
    // Code 0 is how a program reports success, so a failed job showing it would have lost the real
    // exit code.
    EXPECT_NE(q.job(gone).error, "FFmpeg code: 0");
    // No path is given for a failed job, even if ffmpeg had begun a file, so nothing can offer it
    // for playing.
    EXPECT_FALSE(q.job(gone).path.has_value());
    EXPECT_EQ(q.status(next), DownloadStatus::completed);
    EXPECT_EQ(q.stored().front().status, DownloadStatus::failed);
    // The account is part of the address path, so a line that quoted the address or ffmpeg's own
    // message unmasked would leak it. The slashes around the account name avoid matching the same
    // letters inside another word.
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains("s3cret") || line.contains("/bob/")) << line.toStdString();
}

TEST(DownloadQueue, StoppingTheRunningJobStartsTheNextAtOnceAndKeepsAPlayablePart)
{
    Queue q;
    q.open();
    // Six seconds of film sent over twelve: the job is still far from its end when progress passes
    // 0.1 and the stop is asked for.
    const QString slow = q.downloads->enqueueDownload(film("v1", "Slow", serveFilm(q.server, "/movie/u/p/1.mp4", 6, 12))).valueOr("");
    const QString next = q.downloads->enqueueDownload(film("v2", "Next", serveFilm(q.server, "/movie/u/p/2.mp4", 2, 0.5))).valueOr("");
    ASSERT_TRUE(waitFor([&] { return q.job(slow).progress > 0.1; }, 15s));
    // The path is put together from the naming rule because a cancelled job carries none, as
    // checked further down.
    const QString part = q.folder() + "/DL_Slow_20260115_210509.mp4";
    ASSERT_TRUE(QFileInfo::exists(part));

    ASSERT_TRUE(q.downloads->stopDownload(slow).ok());
    // Nothing waits between the stop and these checks, so the cancelled state, its saving and the
    // start of the next job must all happen within the call. The stopped ffmpeg may still be
    // closing its file at that point.
    EXPECT_EQ(q.status(slow), DownloadStatus::cancelled);
    EXPECT_EQ(q.downloads->currentJobId(), next) << "the next one started at once";
    EXPECT_EQ(q.status(next), DownloadStatus::downloading);
    EXPECT_EQ(q.stored().front().status, DownloadStatus::cancelled);

    ASSERT_TRUE(waitFor([&] { return q.finished(next); }, 20s));
    // The first process ends while the second job is current. Its late end must be matched to its
    // own run, or it would mark the wrong job as finished.
    EXPECT_EQ(q.status(next), DownloadStatus::completed) << "the stopped run left it alone";
    EXPECT_EQ(q.status(slow), DownloadStatus::cancelled);
    EXPECT_FALSE(q.job(slow).path.has_value());
    // The stopped ffmpeg finished its file: the part plays.
    ASSERT_TRUE(waitFor([&] { return playsToItsEnd(part); }, 10s));
    // An id that is not in the list gives an error result.
    EXPECT_FALSE(q.downloads->stopDownload("no-such-job").ok());
}

TEST(DownloadQueue, AStoredListFromABackupIsTrustedOnlyWhereTheQueueWrites)
{
    // open() is left out on purpose: the hostile list must be in settings before a notifier exists
    // to read it.
    Queue q;
    const QString folder = q.folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Lies beside the download folder, not in it, so that deleting the job that names it can be
    // seen to spare it.
    const QString victim = q.data.folder.root() + "/victim.txt";
    const QString ownFile = folder + "/DL_Own_20240101_000000.mp4";
    for (const QString &path : {victim, ownFile}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    // Starts from what the queue itself would write, so the other keys are right, then puts raw
    // values over three of them. This makes entries that a DownloadJob could not produce, such as
    // one with status 7.
    const auto entry = [](const QString &id, qint64 status, const QString &url, const BoxValue &path,
                          const BoxValue &fmt = BoxValue("mp4")) {
        DownloadJob job;
        job.id = id;
        job.cid = id;
        job.name = id;
        job.url = url;
        BoxValue value = downloadJobToValue(job);
        for (auto &[key, v] : *value.as<BoxValue::Map>()) {
            if (key == BoxValue("status"))
                v = BoxValue(status);
            if (key == BoxValue("path"))
                v = path;
            if (key == BoxValue("fmt"))
                v = fmt;
        }
        return value;
    };
    const QString good = serveFilm(q.server, "/movie/u/p/3.mp4", 2, 0.3);
    // Each entry tests one rule. Status 7 is unknown, so that entry is dropped. Statuses 0 and 1
    // are both picked up again on loading. The format "mp4;rm" falls back to "mp4" instead of
    // reaching a file name.
    q.data.settings().write(SettingsKeys::downloadsList,
                            BoxValue::List{
                                entry("option", 0, "-i /etc/passwd", BoxValue()),
                                entry("outside", 2, good, BoxValue(victim)),
                                entry("own", 2, good, BoxValue(ownFile)),
                                entry("broken", 7, good, BoxValue()),
                                entry("interrupted", 1, good, BoxValue(), BoxValue("mp4;rm")),
                            });
    // The factory loads the list by itself, so no loadDownloads() follows and the ids can be
    // checked at once.
    std::unique_ptr<DownloadsNotifier> created = createDownloadsNotifier(*q.data.container).value();
    q.downloads = std::move(created);

    QStringList ids;
    for (const DownloadJob &job : q.downloads->value())
        ids << job.id;
    EXPECT_EQ(ids, QStringList({"option", "outside", "own", "interrupted"})) << "the broken entry alone is skipped";
    EXPECT_EQ(q.job("interrupted").fmt, "mp4");

    // Loading starts what was left queued: the option-looking address never reaches ffmpeg.
    EXPECT_EQ(q.status("option"), DownloadStatus::failed);
    EXPECT_TRUE(q.job("option").error.value_or("").startsWith("Adresse refusée")) << q.job("option").error->toStdString();
    ASSERT_TRUE(waitFor([&] { return q.finished("interrupted"); }, 20s));
    // A job stored in the middle of its run is downloaded again from its address and can end
    // normally.
    EXPECT_EQ(q.status("interrupted"), DownloadStatus::completed);

    EXPECT_TRUE(q.downloads->fileUrlOf(q.job("outside")).isEmpty()) << "never played";
    EXPECT_FALSE(q.downloads->fileUrlOf(q.job("own")).isEmpty());
    // Deleting succeeds because the entry leaves the list, even though the file it names is left
    // where it is.
    ASSERT_TRUE(q.downloads->deleteDownload("outside").ok());
    EXPECT_TRUE(QFileInfo::exists(victim)) << "a path outside the download folder is never deleted";
    ASSERT_TRUE(q.downloads->deleteDownload("own").ok());
    EXPECT_FALSE(QFileInfo::exists(ownFile));
    EXPECT_FALSE(q.downloads->deleteDownload("own").ok()) << "gone";
}

TEST(DownloadQueue, ANewJobForAnAddressFfmpegMustNotReadIsRefused)
{
    Queue q;
    q.open();
    // A leading dash would be taken for an option, and "concat:" and "pipe:" are ffmpeg protocols
    // that open other files or descriptors.
    for (const QString url : {"-f lavfi", "concat:/etc/passwd|/etc/hosts", "pipe:0"}) {
        const Result<QString> id = q.downloads->enqueueDownload(film("x", "X", url));
        EXPECT_FALSE(id.ok()) << url.toStdString();
    }
    // A refused new address leaves no trace in the list, unlike a stored one, which stays there as
    // a failed job.
    EXPECT_TRUE(q.downloads->value().empty());
}

TEST(DownloadQueue, CleaningRetryingAndTheScreensModel)
{
    // Only the data and the server of q are used here. open() is not called, so q.downloads stays
    // null and helpers such as q.job() must not be used.
    Queue q;
    auto navigator = std::make_shared<RecordingNavigator>();
    // The model reaches the player through the installed navigator, so it is replaced for the
    // whole test and removed again on the last line.
    installNavigator(navigator);
    q.data.settings().write(SettingsKeys::downloadPath, q.folder());
    const QString fast = serveFilm(q.server, "/movie/u/p/4.mp4", 2, 0.3);
    // The model reads the container's queue, as the screen does.
    DownloadJobModel model(*q.data.container);
    DownloadsNotifier &downloads = q.data.container->get(downloadsProvider);
    EXPECT_EQ(model.count(), 0);
    const QString done = downloads.enqueueDownload(film("v1", "Film #1 100%", fast)).valueOr("");
    const QString failed = downloads.enqueueDownload(film("v2", "Gone", q.server.url("/404.ts"))).valueOr("");
    // Both jobs must be over before the slow one is added, otherwise it would wait in the queue
    // and not show as downloading.
    ASSERT_TRUE(waitFor([&] { return model.activeCount() == 0; }, 30s));
    // At 30 s for the whole film, this job stays active through all the checks that follow.
    const QString slow = downloads.enqueueDownload(film("v3", "Slow", serveFilm(q.server, "/movie/u/p/5.mp4", 6, 30))).valueOr("");

    ASSERT_EQ(model.count(), 3);
    const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    // The slow job was added last and still comes first: rows are grouped as active, done, failed,
    // not by time of adding.
    EXPECT_EQ(at(0, DownloadJobModel::JobIdRole).toString(), slow) << "active first";
    EXPECT_EQ(at(0, DownloadJobModel::SectionRole).toString(), "active");
    EXPECT_EQ(at(0, DownloadJobModel::StatusKeyRole).toString(), "dl_status_dl");
    EXPECT_EQ(at(1, DownloadJobModel::JobIdRole).toString(), done);
    EXPECT_EQ(at(1, DownloadJobModel::SectionKeyRole).toString(), "dl_section_done");
    EXPECT_TRUE(at(1, DownloadJobModel::CanPlayRole).toBool());
    EXPECT_FALSE(at(1, DownloadJobModel::SizeTextRole).toString().isEmpty());
    EXPECT_EQ(at(1, DownloadJobModel::FormatRole).toString(), "MP4");
    EXPECT_EQ(at(2, DownloadJobModel::JobIdRole).toString(), failed);
    EXPECT_EQ(at(2, DownloadJobModel::SectionRole).toString(), "failed");
    EXPECT_FALSE(at(2, DownloadJobModel::CanPlayRole).toBool());
    EXPECT_EQ(model.activeCount(), 1);
    EXPECT_TRUE(model.hasFinished());

    model.playDownloadedFile(done);
    ASSERT_EQ(navigator->opened.size(), 1u);
    ASSERT_EQ(navigator->opened.front().size(), 1u);
    const ContentItemPtr item = navigator->opened.front().front();
    EXPECT_EQ(item->url, localFileUrl(*downloads.findJob(done)->path));
    // "#" must become %23 and "%" must become %25. Left as it is, "#" would start a fragment and
    // cut the path short.
    EXPECT_TRUE(item->url.contains("Film%20%231%20100%25_")) << item->url.toStdString();
    model.playDownloadedFile(failed);
    EXPECT_EQ(navigator->opened.size(), 1u) << "nothing to play";

    // Clean keeps the active job; no file goes.
    const QString file = *downloads.findJob(done)->path;
    // The path was read first because clearing removes the job that holds it.
    model.clearFinishedDownloads();
    EXPECT_EQ(model.count(), 1);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(model.hasFinished());

    model.stopDownload(slow);
    EXPECT_EQ(downloads.findJob(slow)->status, DownloadStatus::cancelled);
    // Nothing else is running, so the retried job goes through the queue and is started within the
    // call.
    ASSERT_TRUE(downloads.retryDownload(slow).ok());
    EXPECT_EQ(downloads.findJob(slow)->status, DownloadStatus::downloading) << "queued again and picked";
    EXPECT_FALSE(downloads.retryDownload(slow).ok()) << "only a failed or cancelled job";
    model.stopDownload(slow);
    // The navigator is installed beyond this test, so it is taken out for the tests that follow.
    installNavigator(nullptr);
}
