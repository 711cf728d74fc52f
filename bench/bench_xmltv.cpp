// Guide parsing and guide cache on generated guides of real size.
//
//   bench_xmltv                                 Google Benchmark runs (parse, cache write/read,
//                                               expat and QXmlStreamReader tokenising baselines)
//   bench_xmltv --generate=PATH --programmes=N [--gzip]
//                                               writes a generated guide to PATH
//   bench_xmltv --parse-file=PATH               parses PATH in pieces and prints the size of the
//                                               programme data kept (run under /usr/bin/time -v)
//   bench_xmltv --parse-file=PATH --write-cache=OUT
//                                               the same, then writes the guide cache to OUT
//   bench_xmltv --read-cache=PATH               reads a guide cache (run under /usr/bin/time -v)
//   bench_xmltv --first-run DIR                 the first parse in a fresh process, as users meet
//                                               it: writes the guides into DIR when missing, then
//                                               runs one child process per workload and prints
//                                               `RESULT <workload>.first|.warm <ms> ms`
//   bench_xmltv --first-parse=FILE --workload=NAME --programmes=N [--warm=N] [--pieces]
//                                               one such child: reads FILE, then parses the bytes on
//                                               a new thread, first once, then N more times (warm);
//                                               with --pieces, reads FILE in 1 MiB pieces into one
//                                               buffer while it parses, as a download feeds the parser
#include "benchargs.h"
#include "catalogue/guide/epgcache.h"
#include "catalogue/guide/xmltvparser.h"
#include "guidedata.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kelm;
using bench::argValue;
using namespace benchdata;

namespace {

QByteArray generatedGuide(qint64 programmes)
{
    static std::map<qint64, QByteArray> cache;
    auto it = cache.find(programmes);
    if (it != cache.end())
        return it->second;
    QByteArray doc;
    generateGuide(programmes, [&](const std::string &piece) { doc.append(piece.data(), qsizetype(piece.size())); });
    return cache.emplace(programmes, doc).first->second;
}

QByteArray gzippedGuide(qint64 programmes)
{
    static std::map<qint64, QByteArray> cache;
    auto it = cache.find(programmes);
    if (it == cache.end())
        it = cache.emplace(programmes, gzipped(generatedGuide(programmes))).first;
    return it->second;
}

// Freeing the previous result is not part of what is measured.
template <typename T>
void discardUntimed(benchmark::State &state, T &previous)
{
    state.PauseTiming();
    previous = T(GuideMap());
    state.ResumeTiming();
}
template <>
void discardUntimed(benchmark::State &state, XmltvParseOutcome &previous)
{
    state.PauseTiming();
    previous = {};
    state.ResumeTiming();
}

void setCounters(benchmark::State &state, qint64 bytes, qint64 programmes)
{
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["programmes"] = double(programmes);
    state.counters["input_MB"] = double(bytes) / 1e6;
}

void BM_ParseXmltvPlain(benchmark::State &state)
{
    const QByteArray doc = generatedGuide(state.range(0));
    qint64 count = 0;
    XmltvParseOutcome out;
    for (auto _ : state) {
        discardUntimed(state, out);
        out = parseXmltv(doc);
        count = out.guide.programmeCount();
    }
    setCounters(state, doc.size(), count);
}

void BM_ParseXmltvGzip(benchmark::State &state)
{
    const QByteArray gz = gzippedGuide(state.range(0));
    qint64 count = 0;
    XmltvParseOutcome out;
    for (auto _ : state) {
        discardUntimed(state, out);
        out = parseXmltv(gz);
        count = out.guide.programmeCount();
    }
    setCounters(state, gz.size(), count);
    state.counters["plain_MB"] = double(generatedGuide(state.range(0)).size()) / 1e6;
}

// Tokenising only, no guide built: what the XML libraries cost before any work is done.
void BM_ExpatTokenise(benchmark::State &state)
{
    const QByteArray doc = generatedGuide(state.range(0));
    for (auto _ : state) {
        XML_Parser p = XML_ParserCreate("UTF-8");
        long elements = 0;
        XML_SetUserData(p, &elements);
        XML_SetElementHandler(
            p, [](void *u, const XML_Char *, const XML_Char **) { ++*static_cast<long *>(u); },
            [](void *, const XML_Char *) {});
        XML_SetCharacterDataHandler(p, [](void *, const XML_Char *, int) {});
        XML_Parse(p, doc.constData(), int(doc.size()), 1);
        XML_ParserFree(p);
        benchmark::DoNotOptimize(elements);
    }
    setCounters(state, doc.size(), 0);
}

void BM_QXmlStreamReaderTokenise(benchmark::State &state)
{
    const QByteArray doc = generatedGuide(state.range(0));
    for (auto _ : state) {
        QXmlStreamReader r(doc);
        long tokens = 0;
        while (!r.atEnd()) {
            r.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    setCounters(state, doc.size(), 0);
}

void BM_EpgCacheWrite(benchmark::State &state)
{
    const GuideMap map = parseXmltv(generatedGuide(state.range(0))).guide;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    for (auto _ : state) {
        const Result<void> r = writeEpgCacheFile(path, map);
        if (!r)
            state.SkipWithError(r.errorMessage().toUtf8().constData());
    }
    const qint64 size = QFileInfo(path).size();
    setCounters(state, size, map.programmeCount());
}

void BM_EpgCacheRead(benchmark::State &state)
{
    const GuideMap map = parseXmltv(generatedGuide(state.range(0))).guide;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("epg_cache.json"));
    if (!writeEpgCacheFile(path, map)) {
        state.SkipWithError("write failed");
        return;
    }
    qint64 count = 0;
    Result<GuideMap> r = GuideMap();
    for (auto _ : state) {
        discardUntimed(state, r);
        r = readEpgCacheFile(path);
        if (!r) {
            state.SkipWithError(r.errorMessage().toUtf8().constData());
            break;
        }
        count = r->programmeCount();
    }
    setCounters(state, QFileInfo(path).size(), count);
}

BENCHMARK(BM_ParseXmltvPlain)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseXmltvGzip)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpatTokenise)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QXmlStreamReaderTokenise)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EpgCacheWrite)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EpgCacheRead)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();


bool hasFlag(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// ---- first parse in a fresh process ----

struct Sample {
    double wallMs = 0;
    double userMs = 0;
    double sysMs = 0;
    long minorFaults = 0;
};

double ms(const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

// Runs work on a new thread, as the app parses on a worker, and measures that thread alone.
// drop runs afterwards on the same thread, untimed, and frees what work made.
template <typename Work, typename Drop>
Sample measureOnNewThread(Work &&work, Drop &&drop)
{
    Sample sample;
    std::thread worker([&] {
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        getrusage(RUSAGE_THREAD, &after);
        sample.wallMs = std::chrono::duration<double, std::milli>(stop - start).count();
        sample.userMs = ms(after.ru_utime) - ms(before.ru_utime);
        sample.sysMs = ms(after.ru_stime) - ms(before.ru_stime);
        sample.minorFaults = after.ru_minflt - before.ru_minflt;
        drop();
    });
    worker.join();
    return sample;
}

// Milliseconds to read through memory that read() has just filled, the first time. In some
// virtual machines that first touch costs as much as the parse itself; the parse of bytes
// read whole pays it, a download fed in pieces through one buffer does not.
double firstTouchMs(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.readAll();
    const auto start = std::chrono::steady_clock::now();
    const void *found = std::memchr(bytes.constData(), '\x01', size_t(bytes.size()));
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int firstParseChild(const QString &file, const QString &workload, qint64 programmes, int warm, bool pieces)
{
    QByteArray bytes;
    if (!pieces) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return 1;
        }
        bytes = f.readAll();
    }
    std::optional<XmltvParseOutcome> out;
    bool ok = true;
    const auto run = [&] {
        return measureOnNewThread(
            [&] {
                out.emplace(pieces ? parseXmltvFile(file) : parseXmltv(bytes));
                ok = ok && !out->hasError() && out->guide.programmeCount() == programmes;
            },
            [&] { out.reset(); });
    };
    const QByteArray name = workload.toUtf8();
    const Sample first = run();
    if (!ok) {
        std::fprintf(stderr, "%s: the parse failed or lost programmes\n", name.constData());
        return 1;
    }
    std::printf("# %s first: %.1f ms wall, %.1f ms user, %.1f ms system, %ld minor page faults\n", name.constData(),
                first.wallMs, first.userMs, first.sysMs, first.minorFaults);
    if (!pieces)
        std::printf("# %s: first read through the input bytes alone: %.1f ms\n", name.constData(), firstTouchMs(file));
    std::printf("RESULT %s.first %.1f ms\n", name.constData(), first.wallMs);
    if (warm > 0) {
        std::vector<double> times;
        for (int i = 0; i < warm; ++i)
            times.push_back(run().wallMs);
        std::sort(times.begin(), times.end());
        std::printf("RESULT %s.warm %.1f ms\n", name.constData(), times[times.size() / 2]);
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// One child process per workload, so that every first parse meets a fresh heap.
int firstRun(const QString &dir)
{
    struct Workload {
        const char *name;
        const char *file;
        qint64 programmes;
        bool gzip;
        int warm;
        bool pieces;
    };
    const Workload workloads[] = {
        {"xmltv_100k", "guide-100k.xml", 100'000, false, 5, false},
        {"xmltv_1m", "guide-1m.xml", 1'000'000, false, 3, false},
        {"xmltv_100k_pieces", "guide-100k.xml", 100'000, false, 5, true},
        {"xmltv_1m_pieces", "guide-1m.xml", 1'000'000, false, 3, true},
        {"xmltv_gzip_100k", "guide-100k.xml.gz", 100'000, true, 5, false},
    };
    if (!QDir().mkpath(dir))
        return 1;
    int failures = 0;
    for (const Workload &w : workloads) {
        const QString path = QDir(dir).filePath(QLatin1String(w.file));
        if (!QFile::exists(path) && !writeGuideFile(path, w.programmes, w.gzip))
            return 1;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args = {QStringLiteral("--first-parse=") + path, QStringLiteral("--workload=") + QLatin1String(w.name),
                            QStringLiteral("--programmes=%1").arg(w.programmes), QStringLiteral("--warm=%1").arg(w.warm)};
        if (w.pieces)
            args += QStringLiteral("--pieces");
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            ++failures;
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString generate = argValue(argc, argv, "--generate");
    if (!generate.isEmpty())
        return writeGuideFile(generate, argValue(argc, argv, "--programmes").toLongLong(), hasFlag(argc, argv, "--gzip")) ? 0 : 1;
    const auto report = [](const GuideMap &guide, const QString &error) {
        std::printf("channels=%lld programmes=%lld programme_data_bytes=%lld error=%s\n",
                    static_cast<long long>(guide.size()), static_cast<long long>(guide.programmeCount()),
                    static_cast<long long>(programmeDataBytes(guide)), qPrintable(error));
    };
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--first-run") == 0)
            return firstRun(QString::fromLocal8Bit(argv[i + 1]));
    const QString firstParse = argValue(argc, argv, "--first-parse");
    if (!firstParse.isEmpty())
        return firstParseChild(firstParse, argValue(argc, argv, "--workload"),
                               argValue(argc, argv, "--programmes").toLongLong(),
                               argValue(argc, argv, "--warm").toInt(), hasFlag(argc, argv, "--pieces"));
    const QString parseFile = argValue(argc, argv, "--parse-file");
    if (!parseFile.isEmpty()) {
        const XmltvParseOutcome out = parseXmltvFile(parseFile);
        report(out.guide, out.error);
        const QString cacheOut = argValue(argc, argv, "--write-cache");
        if (!cacheOut.isEmpty() && !writeEpgCacheFile(cacheOut, out.guide))
            return 1;
        return out.hasError() ? 1 : 0;
    }
    const QString readCache = argValue(argc, argv, "--read-cache");
    if (!readCache.isEmpty()) {
        const Result<GuideMap> read = readEpgCacheFile(readCache);
        report(read ? read.value() : GuideMap(), read ? QString() : read.errorMessage());
        return read ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
