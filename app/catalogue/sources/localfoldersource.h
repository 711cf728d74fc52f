#pragma once

#include "catalogue/sources/cataloguesource.h"

namespace kelm {

// A local media folder: its video files as local films and episodes, with metadata when the
// metadata client finds some. A missing folder gives an empty list; the scan never fails.
class LocalFolderSource : public CatalogueSource {
public:
    // `accountKey` scopes the item ids (the account id); the folder itself when empty.
    LocalFolderSource(QString folder, QPointer<TmdbClient> tmdb, QString accountKey = {});

    QCoro::Task<Result<ContentList>> loadItems() const override;

private:
    QString m_folder;
    QPointer<TmdbClient> m_tmdb;
    QString m_accountKey;
};

} // namespace kelm
