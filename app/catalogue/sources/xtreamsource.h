#pragma once

#include "catalogue/sources/cataloguesource.h"
#include "catalogue/xtream/xtreamaccount.h"

namespace kelm {

// An Xtream-Codes server: live channels, films and series of one account.
class XtreamSource : public CatalogueSource {
public:
    // `account.host` in normal form; `profileId` goes into every item id and extra.
    XtreamSource(XtreamAccount account, QString profileId, HttpOptions http);

    QCoro::Task<Result<ContentList>> loadItems() const override;

private:
    XtreamAccount m_account;
    QString m_profileId;
    HttpOptions m_http;
};

} // namespace kelm
