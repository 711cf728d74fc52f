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
    co_return ContentList{};
}

} // namespace

SourceKind sourceKindOf(const Profile &profile)
{
    if (!profile.host.isEmpty())
        return SourceKind::Xtream;
    const QString value = profile.m3uUrl.value_or(QString());
    if (value.isEmpty())
        return SourceKind::None;
    if (value.startsWith(QLatin1String("http")))
        return SourceKind::M3uUrl;
    if (QFileInfo(value).isDir())
        return SourceKind::LocalFolder;
    return SourceKind::M3uFile;
}

std::unique_ptr<CatalogueSource> makeCatalogueSource(const Profile &profile, const SourceContext &context)
{
    const QString value = profile.m3uUrl.value_or(QString());
    M3uLoadOptions playlist;
    playlist.http = context.playlistHttp;
    playlist.maxBytes = context.playlistHttp.maxBodyBytes;
    switch (sourceKindOf(profile)) {
    case SourceKind::None:
        return nullptr;
    case SourceKind::Xtream:
        return std::make_unique<XtreamSource>(
            makeXtreamAccount(profile.host, profile.username, profile.password), profile.id,
            context.catalogueHttp);
    case SourceKind::M3uUrl:
        return M3uSource::fromUrl(value, profile.id, playlist);
    case SourceKind::LocalFolder:
        return std::make_unique<LocalFolderSource>(value, context.tmdb, profile.id);
    case SourceKind::M3uFile:
        return M3uSource::fromFile(value, profile.id, playlist);
    }
    return nullptr;
}

QCoro::Task<Result<ContentList>> fetchProfileItems(const Profile &profile, const SourceContext &context)
{
    const std::unique_ptr<CatalogueSource> source = makeCatalogueSource(profile, context);
    if (!source)
        return nothingToLoad();
    return source->loadItems();
}

} // namespace kelm
