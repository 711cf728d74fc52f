/*
 * Answers the QML engine's request for a network client with one from createHttpClient.
 */
#include "core/http/qmlnetworkfactory.h"

#include "core/http/httpprofile.h"

namespace kelm {

QNetworkAccessManager *AppNetworkAccessManagerFactory::create(QObject *parent)
{
    return createHttpClient(HttpProfile::Images, parent);
}

} // namespace kelm
