#pragma once

#include "core/http/httpclient.h"
#include "support/scriptedresponse.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>

namespace kelm::test {

// One way a remote service fails, as a fault table's row.
struct HostileReply {
    const char *name;
    ScriptedResponse response;
    // A part of the error text that names the failure; empty when the call site has its own words.
    const char *said;
};

// Short limits a fault table gives the call site under test, so that it runs in seconds: the
// idle one, the whole request, the body.
struct HostileLimits {
    std::chrono::milliseconds idle{800};
    std::chrono::milliseconds total{2000};
    qint64 body = qint64(1) << 20;

    // The call site's options with these limits.
    HttpOptions applied(HttpOptions options) const
    {
        options.idleTimeout = idle;
        options.totalTimeout = total;
        options.maxBodyBytes = body;
        return options;
    }
};

// What a hostile or broken server does to a request whose good answer is `good`: never
// answering, stalling mid-body, trickling a few bytes a second past the total deadline, a
// connection reset, 404 and 500, an HTML page with 200, garbage bytes, a gzip body cut in
// half, and a body past `limits.body`. `compressed` leaves out the gzip row where the call
// site asks for a plain body.
// Whether `text` (an error text or a log line) names the row's failure; any text does for a row
// whose words are the call site's own.
::testing::AssertionResult namesFailure(const QString &text, const HostileReply &fault);

QList<HostileReply> hostileReplies(const QByteArray &good, const HostileLimits &limits = {},
                                   bool compressed = true);

} // namespace kelm::test
