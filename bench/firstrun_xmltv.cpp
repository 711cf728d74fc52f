// First parse of generated plain XMLTV guides (100k and 1M programmes) in a fresh process,
// from the downloaded bytes to the guide map. The guides come from
// `bench_xmltv --generate=DIR/guide-100k.xml --programmes=100000` (and guide-1m.xml with
// 1000000); a missing one is skipped. See firstrun.h.

#include "catalogue/guide/xmltvparser.h"
#include "firstrun.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

using namespace kelm;

int main(int argc, char **argv)
{
    firstrun::Options options;
    if (!firstrun::parseOptions(argc, argv, options))
        return firstrun::usage(argv[0]);
    if (options.prepare) {
        std::fprintf(stderr, "the guides are written by bench_xmltv --generate\n");
        return 2;
    }
    struct Guide {
        const char *workload;
        const char *file;
        qint64 programmes;
    };
    const Guide guides[] = {{"xmltv_100k", "guide-100k.xml", 100'000}, {"xmltv_1m", "guide-1m.xml", 1'000'000}};
    // One guide per process: a second one would meet the heap the first one left.
    for (const Guide &guide : guides) {
        const QString path = QDir(options.dir).filePath(QLatin1String(guide.file));
        if (!options.only.isEmpty() ? options.only != QLatin1String(guide.workload) : !QFileInfo::exists(path))
            continue;
        const QByteArray bytes = firstrun::receivedInput(path);
        if (bytes.isEmpty())
            return 1;
        std::optional<XmltvParseOutcome> outcome;
        const bool ok = firstrun::runWorkload(
            guide.workload, options.warm,
            [&] {
                outcome.emplace(parseXmltv(bytes));
                return !outcome->hasError() && outcome->guide.programmeCount() == guide.programmes;
            },
            [&] { outcome.reset(); });
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "no guide in %s\n", qPrintable(options.dir));
    return 1;
}
