/*
 * Gives the update tests a working environment in which only the network peer is local: settings
 * on disk, state on top of them, and a TLS server. SetUp builds it from the bottom up, since the
 * client needs the test authority and the container needs an open store. Tests then write settings
 * with `set`, script the server, and hand `transport()` to a notifier so that its requests use the
 * trusting client.
 */
#pragma once

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/http/httpprofile.h"
#include "core/records/recordadapters.h"
#include "core/settings/settingsnotifier.h"
#include "core/state/statecontainer.h"
#include "features/update/updatechecknotifier.h"
#include "support/loopbackhttpserver.h"
#include "support/testclock.h"
#include "support/testtls.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test {

// A real settingsBox in a temporary folder, a state container over it, an HTTPS loopback
// server and a client of the Updates profile that trusts the server's test authority (and
// nothing is relaxed for anyone else).
struct UpdateFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const Result<TestTls> &tls = TestTls::instance();
        ASSERT_TRUE(tls.ok()) << tls.errorMessage().toStdString();
        server = std::make_unique<LoopbackHttpServer>(
            LoopbackHttpServer::TlsIdentity{tls->serverCertificate, tls->serverKey});
        ASSERT_TRUE(server->isListening());
        client.reset(createHttpClient(HttpProfile::Updates, nullptr, {tls->authority}));
        store = std::make_unique<BoxStore>();
        store->initialise(dir.path());
        ASSERT_TRUE(registerRecordAdapters(*store).ok());
        ASSERT_TRUE(store->open(BoxNames::settings).ok());
        container = std::make_unique<StateContainer>();
        container->setBoxStore(store.get());
    }
    // The container holds a plain pointer to the store, so it goes first. The folder is a member
    // declared before both and outlives them.
    void TearDown() override
    {
        container.reset();
        store.reset();
    }

    Box &settings() { return *store->box(BoxNames::settings).value(); }
    // Writes to the box directly, so a test can store a value of any kind under a key, even a
    // wrong one.
    void set(const QString &key, BoxValue value) { (void)settings().put(key, std::move(value)); }

    UpdateTransport transport() const
    {
        UpdateTransport t;
        t.client = client.get();
        return t;
    }

    QTemporaryDir dir;
    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<QNetworkAccessManager> client;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;
    TestClock clock;
};

} // namespace kelm::test
