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
#include "catalogue/guide/epgcache.h"
#include "catalogue/guide/xmltvparser.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

using namespace kelm;

namespace {

constexpr int kChannels = 1000;

const char *const kWords[] = {"le", "journal", "de", "la", "soirée", "avec", "les", "invités", "et", "un",
                              "reportage", "sur", "économie", "sport", "météo", "culture", "cinéma",
                              "débat", "politique", "&amp;", "série", "épisode", "saison", "histoire",
                              "découverte", "nature", "musique", "concert", "direct", "magazine"};

void appendWords(std::string &out, std::mt19937 &rng, int count)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += kWords[pick(rng)];
    }
}

std::string xmltvTime(qint64 secondsSinceEpoch)
{
    const time_t t = time_t(secondsSinceEpoch);
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d +0100", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// A guide as providers send it: channels first, then each channel's programmes, with titles,
// descriptions (entities and accents included) and a few elements the parser ignores.
// Writes in pieces through `sink` so that very large guides need no memory.
template <typename Sink>
void generateGuide(qint64 programmes, Sink &&sink)
{
    std::mt19937 rng(42);
    std::string out;
    out.reserve(1 << 20);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
           "<tv generator-info-name=\"bench\">\n";
    for (int c = 0; c < kChannels; ++c) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "  <channel id=\"chaine%04d.fr\">\n    <display-name>Chaîne %d</display-name>\n  </channel>\n", c, c);
        out += buf;
    }
    const qint64 perChannel = (programmes + kChannels - 1) / kChannels;
    qint64 written = 0;
    for (int c = 0; c < kChannels && written < programmes; ++c) {
        qint64 t = 1704067200; // 2024-01-01
        for (qint64 i = 0; i < perChannel && written < programmes; ++i, ++written) {
            const qint64 length = 1800 + qint64(rng() % 4) * 900;
            out += "  <programme start=\"" + xmltvTime(t) + "\" stop=\"" + xmltvTime(t + length) + "\" channel=\"chaine";
            char id[16];
            std::snprintf(id, sizeof id, "%04d", c);
            out += id;
            out += ".fr\">\n    <title lang=\"fr\">";
            appendWords(out, rng, 3);
            out += "</title>\n    <desc lang=\"fr\">";
            appendWords(out, rng, 26 + int(rng() % 8));
            out += ".</desc>\n    <category lang=\"fr\">Magazine</category>\n  </programme>\n";
            t += length;
            if (out.size() > (1u << 20) - 4096) {
                sink(out);
                out.clear();
            }
        }
    }
    out += "</tv>\n";
    sink(out);
}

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

QByteArray gzipped(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray gzippedGuide(qint64 programmes)
{
    static std::map<qint64, QByteArray> cache;
    auto it = cache.find(programmes);
    if (it == cache.end())
        it = cache.emplace(programmes, gzipped(generatedGuide(programmes))).first;
    return it->second;
}

// Heap bytes of one QString payload as Qt allocates it (header, UTF-16 text, terminator).
qint64 stringBytes(const QString &s)
{
    return s.isEmpty() ? 0 : qint64(sizeof(QArrayData)) + 2 * (s.size() + 1);
}

// What the guide map keeps: the programme records, their texts, channel ids once per channel.
qint64 programmeDataBytes(const GuideMap &map)
{
    qint64 total = 0;
    for (const GuideMap::Entry &e : map.entries()) {
        total += stringBytes(e.channelId);
        for (const EpgProgramme &p : e.programmes) {
            total += qint64(sizeof(EpgProgramme)) + stringBytes(p.title);
            if (p.description)
                total += stringBytes(*p.description);
        }
    }
    return total;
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

QString argValue(int argc, char **argv, const char *name)
{
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=')
            return QString::fromLocal8Bit(argv[i] + n + 1);
    return {};
}

bool hasFlag(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

int generateToFile(const QString &path, qint64 programmes, bool gzip)
{
    const QByteArray native = QFile::encodeName(path);
    if (gzip) {
        gzFile f = gzopen(native.constData(), "wb6");
        if (!f)
            return 1;
        generateGuide(programmes, [&](const std::string &piece) { gzwrite(f, piece.data(), unsigned(piece.size())); });
        gzclose(f);
    } else {
        FILE *f = std::fopen(native.constData(), "wb");
        if (!f)
            return 1;
        generateGuide(programmes, [&](const std::string &piece) { std::fwrite(piece.data(), 1, piece.size(), f); });
        std::fclose(f);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString generate = argValue(argc, argv, "--generate");
    if (!generate.isEmpty())
        return generateToFile(generate, argValue(argc, argv, "--programmes").toLongLong(), hasFlag(argc, argv, "--gzip"));
    const auto report = [](const GuideMap &guide, const QString &error) {
        std::printf("channels=%lld programmes=%lld programme_data_bytes=%lld error=%s\n",
                    static_cast<long long>(guide.size()), static_cast<long long>(guide.programmeCount()),
                    static_cast<long long>(programmeDataBytes(guide)), qPrintable(error));
    };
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
