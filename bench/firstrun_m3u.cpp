// First parse of a provider-sized playlist (100k entries, ~21 MB) in a fresh process.
// See firstrun.h for the command line and the output.

#include "catalogue/m3u/m3uparser.h"
#include "firstrun.h"
#include "playlistdata.h"

#include <QDir>

#include <optional>

using namespace kelm;

int main(int argc, char **argv)
{
    firstrun::Options options;
    if (!firstrun::parseOptions(argc, argv, options))
        return firstrun::usage(argv[0]);
    const QString path = QDir(options.dir).filePath(QStringLiteral("playlist-100k.m3u"));
    if (options.prepare)
        return firstrun::writeFile(path, benchdata::generatePlaylist()) ? 0 : 1;

    const QByteArray text = firstrun::receivedInput(path);
    if (text.isEmpty())
        return 1;
    std::optional<Result<ContentList>> items;
    const bool ok = firstrun::runWorkload(
        "m3u_100k", options.warm,
        [&] {
            items.emplace(parseM3u(QByteArrayView(text), u"3f1c1f5e-profile"));
            return items->ok() && items->value().size() == size_t(benchdata::kPlaylistEntries);
        },
        [&] { items.reset(); });
    return ok ? 0 : 1;
}
