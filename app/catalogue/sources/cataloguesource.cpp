/*
 * Decides which kind of source a profile or a setting names and builds the matching object. The
 * public makers first settle the kind, then go through makeSource, which fills in the request
 * options and the id scope. A null source means that there is nothing to load, and
 * fetchProfileItems turns that into an empty list.
 */
#include "catalogue/sources/cataloguesource.h"

#include "catalogue/sources/localfoldersource.h"
#include "catalogue/sources/m3usource.h"
#include "catalogue/sources/xtreamsource.h"
#include "core/records/profile.h"

#include <QFileInfo>

namespace kelm {

namespace {

QCoro::Task<Result<ContentList>> nothingToLoad()
{
    // Gives the caller a task to await even when there is no source, with success and no items as
    // its result.
    co_return ContentList{};
}

// Every source is made here. `location` is the playlist address, file or folder; `idScope`
// scopes the ids of the items (an account id, or the settings value itself).
std::unique_ptr<CatalogueSource> makeSource(SourceKind kind, const QString &location, const QString &idScope,
                                            const SourceContext &context, const Profile *account = nullptr)
{
    M3uLoadOptions playlist;
    playlist.http = context.playlistHttp;
    playlist.maxBytes = context.playlistHttp.maxBodyBytes;
    switch (kind) {
    case SourceKind::None:
        return nullptr;
    case SourceKind::Xtream:
        // The server address and login are taken from the profile, so a call without one cannot
        // make this source.
        if (!account)
            return nullptr;
        return std::make_unique<XtreamSource>(
            makeXtreamAccount(account->host, account->username, account->password), account->id,
            context.catalogueHttp);
    case SourceKind::M3uUrl:
        return M3uSource::fromUrl(location, idScope, playlist);
    case SourceKind::LocalFolder:
        return std::make_unique<LocalFolderSource>(location, context.tmdb, idScope);
    case SourceKind::M3uFile:
        return M3uSource::fromFile(location, idScope, playlist);
    }
    return nullptr;
}

} // namespace

SourceKind sourceKindOf(const Profile &profile)
{
    // The host is tested first: a profile with both a host and an M3U value is an Xtream account,
    // and its M3U value is not looked at.
    if (!profile.host.isEmpty())
        return SourceKind::Xtream;
    const QString value = profile.m3uUrl.value_or(QString());
    if (value.isEmpty())
        return SourceKind::None;
    if (value.startsWith(QLatin1String("http")))
        return SourceKind::M3uUrl;
    // This asks the disk on each call, so the answer can change: "/media/films" is a local folder
    // while that directory exists and an M3U file once it is gone.
    if (QFileInfo(value).isDir())
        return SourceKind::LocalFolder;
    return SourceKind::M3uFile;
}

std::unique_ptr<CatalogueSource> makeCatalogueSource(const Profile &profile, const SourceContext &context)
{
    return makeSource(sourceKindOf(profile), profile.m3uUrl.value_or(QString()), profile.id, context, &profile);
}

SourceKind rescuePlaylistKindOf(const QString &address)
{
    return address.startsWith(QLatin1String("http")) ? SourceKind::M3uUrl : SourceKind::None;
}

std::unique_ptr<CatalogueSource> makeRescuePlaylistSource(const QString &address, const SourceContext &context)
{
    return makeSource(rescuePlaylistKindOf(address), address, address, context);
}

std::unique_ptr<CatalogueSource> makeLocalMediaSource(const QString &folder, const SourceContext &context)
{
    // An empty scope lets the scan scope the ids by the folder itself.
    return makeSource(folder.isEmpty() ? SourceKind::None : SourceKind::LocalFolder, folder, QString(), context);
}

QCoro::Task<Result<ContentList>> fetchProfileItems(const Profile &profile, const SourceContext &context)
{
    const std::unique_ptr<CatalogueSource> source = makeCatalogueSource(profile, context);
    if (!source)
        return nothingToLoad();
    // The source is destroyed when this function returns, possibly before the task has finished,
    // so loadItems must not leave the task pointing into it.
    return source->loadItems();
}

} // namespace kelm
