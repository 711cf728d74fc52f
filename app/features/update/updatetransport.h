#pragma once

#include "core/http/httpprofile.h"

#include <QNetworkAccessManager>

#include <QPointer>

#include <chrono>

class QNetworkAccessManager;

namespace kelm {

// How the update requests go out: the Updates profile's shared client with its options (which
// bound the installer's size), the manifest limited to 8 seconds from connecting to its last
// byte and to 64 KiB (a real one is a few hundred bytes of release notes). Tests give a client of
// their own (one that trusts their test authority) and shorter limits.
struct UpdateTransport {
    QPointer<QNetworkAccessManager> client; // null: the profile's shared client
    HttpOptions options = httpProfileOptions(HttpProfile::Updates);
    std::chrono::milliseconds manifestLimit{8000};
    qint64 manifestMaxBytes = 64 * 1024;

    QNetworkAccessManager *clientOrShared() const
    {
        return client ? client.data() : sharedHttpClient(HttpProfile::Updates);
    }
};

} // namespace kelm
