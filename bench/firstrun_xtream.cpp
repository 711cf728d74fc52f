// First parse of a provider-sized Xtream account (60k live channels, 20k films, 20k series,
// ~42 MB of JSON) into content items, in a fresh process. See firstrun.h.

#include "firstrun.h"
#include "xtreamdata.h"

#include <QDir>

#include <optional>

using namespace kelm;

int main(int argc, char **argv)
{
    firstrun::Options options;
    if (!firstrun::parseOptions(argc, argv, options))
        return firstrun::usage(argv[0]);
    const QString dir = QDir(options.dir).filePath(QStringLiteral("xtream-100k"));
    if (options.prepare)
        return QDir().mkpath(dir) && benchdata::writeReplies(benchdata::generateReplies(), dir) ? 0 : 1;

    const std::optional<benchdata::Replies> replies = benchdata::readReplies(dir);
    if (!replies)
        return 1;
    // The categories are read on the UI thread as their replies arrive, before the streams.
    const XtreamCatalogueInput input = benchdata::inputFor(*replies);
    std::optional<Result<ContentList>> items;
    // xtream_100k: the replies as the loader hands them over today, which keeps its own
    // reference; xtream_100k_moved: replies the parser owns alone, parsed where they lie.
    const bool moved = options.only == QLatin1String("xtream_100k_moved");
    XtreamCatalogueInput own;
    const auto handOver = [&] {
        own = input;
        for (std::optional<QByteArray> *json : {&own.liveJson, &own.vodJson, &own.seriesJson})
            *json = QByteArray((*json)->constData(), (*json)->size()); // a body of its own, as downloaded
    };
    if (moved)
        handOver();
    const bool ok = firstrun::runWorkload(
        moved ? "xtream_100k_moved" : "xtream_100k", options.warm,
        [&] {
            items.emplace(moved ? parseXtreamCatalogue(std::move(own)) : parseXtreamCatalogue(input));
            return items->ok() && items->value().size() == 100'000;
        },
        [&] {
            items.reset();
            if (moved)
                handOver();
        });
    return ok ? 0 : 1;
}
