#pragma once

#include "catalogue/m3u/m3uloader.h"
#include "catalogue/sources/cataloguesource.h"

namespace kelm {

// An M3U playlist, downloaded from an address or read from a file.
class M3uSource : public CatalogueSource {
public:
    // `accountKey` scopes the items' ids (the account id, or the address of the rescue playlist).
    static std::unique_ptr<M3uSource> fromUrl(QString address, QString accountKey, M3uLoadOptions options = {});
    static std::unique_ptr<M3uSource> fromFile(QString path, QString accountKey, M3uLoadOptions options = {});

    QCoro::Task<Result<ContentList>> loadItems() const override;

private:
    M3uSource(bool download, QString location, QString accountKey, M3uLoadOptions options);

    bool m_download;
    QString m_location;
    QString m_accountKey;
    M3uLoadOptions m_options;
};

} // namespace kelm
