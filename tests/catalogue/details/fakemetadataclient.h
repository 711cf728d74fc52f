#pragma once

#include "catalogue/metadata/tmdbclient.h"

#include "support/faketmdbserver.h"

#include <memory>

namespace kelm::test {

// A metadata client of the fake service: no cache, a short time-out, no pause after failures.
inline std::unique_ptr<TmdbClient> fakeMetadataClient(const FakeTmdbServer &server)
{
    using namespace std::chrono_literals;
    TmdbSettings settings;
    settings.apiBase = server.apiBase();
    settings.imageBase = QStringLiteral("https://images.test");
    settings.apiKey = QString::fromLatin1(FakeTmdbServer::ApiKey);
    settings.timeout = 5s;
    settings.failurePause = 0ms;
    return std::make_unique<TmdbClient>(settings, nullptr);
}

} // namespace kelm::test
