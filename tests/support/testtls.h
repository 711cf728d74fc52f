#pragma once

#include "core/result.h"

#include <QSslCertificate>
#include <QSslKey>

namespace kelm::test {

// A certificate authority made for this test process, and a server identity it signed for
// 127.0.0.1 and localhost: what a loopback HTTPS server presents and what only the test's own
// client trusts. Made once per process with the openssl program (a declared test dependency:
// when it is missing the Result says so and the test must fail on it, not skip).
struct TestTls {
    QSslCertificate authority;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
    // A second authority that signed nothing of the server: a client trusting only it must fail.
    QSslCertificate strangerAuthority;

    static const Result<TestTls> &instance();
};

} // namespace kelm::test
