#include "core/http/qmlnetworkfactory.h"

#include "core/http/httpclient.h"

namespace kelm {

QNetworkAccessManager *AppNetworkAccessManagerFactory::create(QObject *parent)
{
    return createAppHttpClient(parent);
}

} // namespace kelm
