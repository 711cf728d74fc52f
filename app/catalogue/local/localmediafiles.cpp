/*
 * Walks a local folder tree depth first and gathers the paths of its video files, recognised by
 * extension alone. One Walker carries the listing and the set of folders already entered through
 * the whole recursion. A folder is read completely, sorted by name, then visited, so files and the
 * contents of subfolders come out interleaved in name order. A folder that cannot be read is
 * recorded and logged while the walk goes on with its siblings.
 */
#include "catalogue/local/localmediafiles.h"

#include "catalogue/logging.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace kelm {

namespace {

// Native names converted without codecvt, so an undecodable name cannot throw.
QString toQString(const fs::path &path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

fs::path toPath(const QString &path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// Only a leading dot counts, and the test applies to entries met inside a folder: the root the
// caller names is walked even if its own name starts with one.
bool isHidden(const fs::path &name)
{
    const auto &n = name.native();
    return !n.empty() && n[0] == '.';
}

// Deep enough for any real library; stops a pathological tree from exhausting the stack.
constexpr int MaxDepth = 64;

class Walker {
public:
    LocalMediaListing listing;

    void walk(const fs::path &dir, int depth)
    {
        std::error_code ec;
        const fs::path canonical = fs::canonical(dir, ec);
        if (ec) {
            skip(dir, ec);
            return;
        }
        // Canonical paths have their links resolved, so a link back to a parent ends here instead
        // of looping, and a folder reachable by two routes is listed once.
        if (!m_visited.insert(canonical).second)
            return;
        if (depth > MaxDepth) {
            skip(dir, std::make_error_code(std::errc::filename_too_long));
            return;
        }

        std::vector<fs::path> entries;
        fs::directory_iterator it(dir, fs::directory_options::none, ec);
        if (ec) {
            skip(dir, ec);
            return;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            if (!isHidden(it->path().filename()))
                entries.push_back(it->path());
        }
        // A failed increment also makes the iterator equal to the end one, so the error has to be
        // tested after the loop; the partly read folder is then skipped whole.
        if (ec) {
            skip(dir, ec);
            return;
        }

        std::vector<std::pair<QString, fs::path>> named;
        named.reserve(entries.size());
        for (fs::path &p : entries)
            named.emplace_back(toQString(p.filename()), std::move(p));
        // Names that differ only in case need the second comparison to get a fixed order: "A.mkv"
        // comes before "a.mkv".
        std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
            const int c = a.first.compare(b.first, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.first < b.first;
        });

        for (const auto &[name, path] : named) {
            std::error_code statError;
            const fs::file_status status = fs::status(path, statError); // follows links
            if (statError)
                continue; // a dangling link or an entry gone since the listing
            if (fs::is_directory(status)) {
                walk(path, depth + 1);
            } else if (fs::is_regular_file(status)) {
                const QString full = toQString(path);
                if (isLocalMediaFile(full))
                    listing.files << full;
            }
        }
    }

private:
    void skip(const fs::path &dir, const std::error_code &ec)
    {
        const QString shown = toQString(dir);
        listing.skippedFolders << shown;
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("⚠️ Dossier local illisible, ignoré : %1 (%2)")
                   .arg(shown, QString::fromStdString(ec.message()));
    }

    std::set<fs::path> m_visited;
};

} // namespace

bool isLocalMediaFile(const QString &path)
{
    for (const QLatin1String ext : {QLatin1String(".mp4"), QLatin1String(".mkv"),
                                        QLatin1String(".avi"), QLatin1String(".ts")}) {
        if (path.endsWith(ext, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

LocalMediaListing listLocalMediaFiles(const QString &folder)
{
    // Lives outside the try block so that an exception leaves the files already found in its
    // listing.
    Walker walker;
    if (folder.isEmpty())
        return {};
    try {
        const fs::path root = toPath(folder);
        std::error_code ec;
        if (!fs::is_directory(root, ec))
            return {};
        walker.walk(root, 0);
    } catch (const std::exception &e) {
        // Out of memory or a library fault: keep what was found so far.
        qCWarning(lcCatalogue).noquote()
            << QStringLiteral("⚠️ Scan local interrompu : %1").arg(QString::fromLocal8Bit(e.what()));
    }
    // A member of a local variable is not moved implicitly, so without std::move the listing would
    // be copied.
    return std::move(walker.listing);
}

} // namespace kelm
