#pragma once

#include "core/http/httpprofile.h"
#include "core/records/contentitem.h"
#include "core/result.h"

#include <QPointer>

#include <QCoroTask>

#include <memory>

namespace kelm {

class Profile;
class TmdbClient;

// One place an account's items come from: an Xtream server, an M3U playlist (address or
// file) or a local media folder.
class CatalogueSource {
public:
    virtual ~CatalogueSource() = default;

    // The account's items as the source gives them, with no account keys added and nothing
    // stored. The task copies what it needs: the source object may go once it is made.
    virtual QCoro::Task<Result<ContentList>> loadItems() const = 0;
};

// What the sources need from the application; the content list holder keeps one.
struct SourceContext {
    // Metadata for local files; none gives local items built from their file names.
    QPointer<TmdbClient> tmdb;
    // Request options of catalogue and playlist downloads; tests shorten their time-outs.
    HttpOptions catalogueHttp = httpProfileOptions(HttpProfile::Catalogue);
    HttpOptions playlistHttp = httpProfileOptions(HttpProfile::Playlist);
};

enum class SourceKind {
    None,        // nothing to load: an account without server and without M3U value
    Xtream,      // a server address (host)
    M3uUrl,      // an M3U value that starts with "http"
    LocalFolder, // an M3U value naming an existing folder (links followed)
    M3uFile,     // any other M3U value, a path that does not exist included
};

// Which source a Profile names. Only a value starting with "http" in lower case is an
// address; "HTTP://..." is read as a file path, which then fails to open.
SourceKind sourceKindOf(const Profile &profile);

// The source of a Profile, chosen here and nowhere else; null for SourceKind::None.
std::unique_ptr<CatalogueSource> makeCatalogueSource(const Profile &profile, const SourceContext &context);

// The two loads of the settings that are no account, chosen here too.
// The rescue playlist (m3u_url) replaces the whole catalogue when loaded on its own. Only an
// address is downloaded: any other value, a file path included, is nothing to load (null).
// Its items' ids are scoped by the address.
SourceKind rescuePlaylistKindOf(const QString &address);
std::unique_ptr<CatalogueSource> makeRescuePlaylistSource(const QString &address, const SourceContext &context);
// The local media folder (local_media_path) added to every load of accounts: always scanned as
// a folder, so a missing one gives no items rather than an error; null when it is empty. Its
// items' ids are scoped by the folder.
std::unique_ptr<CatalogueSource> makeLocalMediaSource(const QString &folder, const SourceContext &context);

// An account's items from its own source: the one entry every per-account loader uses
// (profile activation, the multi-view's loader). An account with nothing to load gives an
// empty list; a failing source gives its error.
QCoro::Task<Result<ContentList>> fetchProfileItems(const Profile &profile, const SourceContext &context);

} // namespace kelm
