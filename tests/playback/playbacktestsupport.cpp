/*
 * Drives a stream view without a window and keeps what it reports, checks the headers a loopback
 * server received, and captures log output. A HeadlessSurface wires the view's signals to its
 * SurfaceRecord when constructed, start() sets both clock and view going, and playsPast() then
 * polls the recorded positions. LogCapture works on process-wide state, the Qt message handler and
 * the standard error descriptor, from its constructor until its destructor.
 */
#include "playbacktestsupport.h"

#include "playback/engine/engineoptions.h"
#include "support/waitfor.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

#include <algorithm>

namespace kelm::test {

namespace {

// No sound card is needed: every engine player of these tests writes its sound nowhere.
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { setExtraEngineOptions({{QStringLiteral("ao"), QStringLiteral("null")}}); }
};

// Registered during static initialisation, so the options are set before the first test runs.
// GoogleTest owns and deletes the environment.
[[maybe_unused]] ::testing::Environment *const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace

double SurfaceRecord::maxPosition() const
{
    // -1 stands for no report yet, since max_element on an empty vector gives end(), which must
    // not be dereferenced.
    return positions.empty() ? -1 : *std::max_element(positions.begin(), positions.end());
}

HeadlessSurface::HeadlessSurface(const QString &url, int timeoutSeconds)
{
    view->setUrl(url);
    view->setTimeoutSeconds(timeoutSeconds);
    // The lambdas keep a raw pointer into this object, so it must stay at its address while the
    // view can emit.
    StreamView *v = view.get();
    SurfaceRecord *r = &record;
    QObject::connect(v, &StreamView::position, v, [r](double s) { r->positions.push_back(s); });
    QObject::connect(v, &StreamView::duration, v, [r](double s) { r->durations.push_back(s); });
    QObject::connect(v, &StreamView::buffering, v, [r](bool b) { r->buffering.push_back(b); });
    QObject::connect(v, &StreamView::error, v, [r](const QString &e) { r->errors << e; });
    QObject::connect(v, &StreamView::timeout, v, [r] { r->timeoutsAtMs.push_back(r->clock.elapsed()); });
    QObject::connect(v, &StreamView::tracks, v, [r](const EngineTracks &t) { r->tracks.push_back(t); });
}

void HeadlessSurface::start()
{
    // Started before the view, because timeoutsAtMs reads this clock and a timeout may only be
    // measured from a started one.
    record.clock.start();
    view->initStreamView();
}

::testing::AssertionResult HeadlessSurface::playsPast(double seconds, std::chrono::milliseconds timeout)
{
    // The comparison is strict and uses the latest report: with 1.2 as the bound, 0.4 and 1.2 keep
    // waiting and 1.3 succeeds. Without reports the position is -1.
    if (waitFor([&] { return record.lastPosition() > seconds; }, timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "position stayed at " << record.lastPosition() << " (errors: "
                                         << record.errors.join(QStringLiteral(" | ")).toStdString() << ")";
}

RequestHandler requireUserAgent(ScriptedResponse response, QByteArray userAgent)
{
    // Captured by value, as the server calls the handler after this function has returned.
    return [response, userAgent](const RecordedRequest &request) {
        if (request.header("User-Agent") != userAgent)
            return ScriptedResponse::withStatus(403, "wrong user agent");
        return response;
    };
}

::testing::AssertionResult everyRequestCarries(const LoopbackHttpServer &server, const QByteArray &header,
                                               const QByteArray &value)
{
    const QList<RecordedRequest> requests = server.requests();
    // Without this check the loop would pass with nothing to look at.
    if (requests.isEmpty())
        return ::testing::AssertionFailure() << "no request arrived";
    for (const RecordedRequest &r : requests)
        if (r.header(header) != value)
            return ::testing::AssertionFailure() << r.method.toStdString() << ' ' << r.target.toStdString() << " sent "
                                                 << header.toStdString() << " \"" << r.header(header).toStdString()
                                                 << '"';
    return ::testing::AssertionSuccess();
}

struct LogCapture::Private {
    QtMessageHandler previous = nullptr;
    mutable QMutex mutex;
    QStringList lines;
    QTemporaryFile stderrFile;
    int savedStderr = -1;

    QStringList stderrLines() const
    {
        // Pushes out text still buffered in this process, then reads through a second handle,
        // whose offset is separate from the one standard error writes at.
        std::fflush(stderr);
        QFile f(stderrFile.fileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

namespace {
// A Qt message handler is a plain function without user data, so it finds its capture here. There
// is room for one LogCapture at a time.
LogCapture::Private *activeCapture = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (activeCapture) {
        // Messages can come from several threads at once.
        QMutexLocker lock(&activeCapture->mutex);
        activeCapture->lines << QString::fromLatin1(context.category ? context.category : "") + u' ' + message;
    }
    Q_UNUSED(type);
}
} // namespace

LogCapture::LogCapture() : d(std::make_unique<Private>())
{
    activeCapture = d.get();
    d->previous = qInstallMessageHandler(&captureMessage);
    QLoggingCategory::setFilterRules(QStringLiteral("kelm.*.debug=true"));
    if (d->stderrFile.open()) {
        // Text buffered earlier still belongs to the old target, so it is flushed before the
        // descriptor is switched.
        std::fflush(stderr);
        d->savedStderr = ::dup(STDERR_FILENO);
        ::dup2(d->stderrFile.handle(), STDERR_FILENO);
    }
}

LogCapture::~LogCapture()
{
    if (d->savedStderr >= 0) {
        // Flushed while the descriptor still points at the file, or captured text would spill into
        // the restored output.
        std::fflush(stderr);
        ::dup2(d->savedStderr, STDERR_FILENO);
        ::close(d->savedStderr);
    }
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(d->previous);
    activeCapture = nullptr;
}

QStringList LogCapture::lines() const
{
    QStringList all;
    {
        QMutexLocker lock(&d->mutex);
        all = d->lines;
    }
    return all + d->stderrLines();
}

bool LogCapture::contains(const QString &text) const
{
    const QStringList all = lines();
    return std::any_of(all.begin(), all.end(), [&](const QString &l) { return l.contains(text); });
}

} // namespace kelm::test
