// The update check against a loopback HTTPS update service.
#include "updatefixture.h"

#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "features/update/updatesettings.h"
#include "support/gzip.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// The server matches scripted answers by path, so this must equal the path that updateManifestUrl
// appends to the configured host; a difference would leave every script below unused.
const QString manifestPath = QStringLiteral("/updates/latest.json");

// `extra` is pasted as it stands between the last member and the closing brace, so it must bring
// its own leading comma, as in `,"mandatory":true`. Nothing is escaped: a quote or backslash in an
// argument would change the JSON.
QByteArray manifest(const QString &version, const QString &downloadUrl, const QString &extra = {})
{
    return QStringLiteral(R"({"version":"%1","date":"2026-02-01","notes":"Corrections","download_url":"%2"%3})")
        .arg(version, downloadUrl, extra)
        .toUtf8();
}

// Adds the notifier under test to the base fixture, fed by the fixture's clock and client, so that
// the tests decide when an hour has passed and which certificates are trusted.
struct UpdateCheck : UpdateFixture {
    void SetUp() override
    {
        // The base comes first: `set`, `transport` and the notifier below need its store, client
        // and container.
        UpdateFixture::SetUp();
        set(SettingsKeys::updateHost.name, server->hostAndPort());
        notifier = std::make_unique<UpdateCheckNotifier>(*container, clock);
        notifier->setTransport(transport());
    }
    void TearDown() override
    {
        // The notifier was built over the container and uses the base's client, so it goes before
        // the base takes the container and store down.
        notifier.reset();
        UpdateFixture::TearDown();
    }

    // Runs one check to its end. A failed result also comes back as nullopt but marks the test as
    // failed, so a test that expects nullopt also requires that the check ended without an error.
    // `force` skips the memo.
    std::optional<UpdateInfo> fetch(bool force)
    {
        Result<std::optional<UpdateInfo>> r = runTask(notifier->fetchUpdateInfo(force), 20s);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.errorMessage().toStdString());
        return r.ok() ? *r : std::nullopt;
    }
    QString onHost(const QString &file) const { return server->url(file); }
    // Reads through a new Settings over the store at each call, so it sees what the notifier
    // really wrote to the box and not a value held elsewhere.
    std::optional<QString> stored() { return Settings(store.get()).value(SettingsKeys::lastUpdateInfo); }

    std::unique_ptr<UpdateCheckNotifier> notifier;
};

} // namespace

TEST_F(UpdateCheck, OffersANewerReleaseAndRemembersItForAnHour)
{
    const QByteArray body = manifest("4.1", onHost("/files/k.exe"));
    server->on(manifestPath, ScriptedResponse::json(body));

    // The memo is still empty, so even an unforced check has to go to the server.
    const auto info = fetch(false);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->version, "4.1");
    EXPECT_FALSE(info->mandatory);
    const RecordedRequest request = server->lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
    EXPECT_EQ(stored(), QString::fromUtf8(body)) << "the raw text is kept for later outages";
    ASSERT_TRUE(notifier->memo().has_value());
    // The equality can be exact because the notifier was given this same clock, which the test has
    // not moved yet.
    EXPECT_EQ(notifier->memo()->atMs, clock.nowMs());

    // Within the hour: the memo answers, no request.
    clock.advance(59min);
    EXPECT_EQ(fetch(false), info);
    EXPECT_EQ(server->requestCount(manifestPath), 1);
    // A forced check always asks.
    EXPECT_EQ(fetch(true), info);
    EXPECT_EQ(server->requestCount(manifestPath), 2);
    // After the hour an unforced check asks again.
    clock.advance(61min);
    // The clock now stands 120 minutes after the first check and 61 after the forced one, so the
    // memo is too old counted from either.
    server->on(manifestPath, ScriptedResponse::json(manifest("4.0", onHost("/k.exe"))));
    EXPECT_EQ(fetch(false), std::nullopt) << "the same version as this build is no update";
    EXPECT_EQ(server->requestCount(manifestPath), 3);
    // The memo keeps the manifest as answered, and the version comparison applies to what is
    // returned: here it holds 4.0 while the caller got nothing.
    EXPECT_EQ(notifier->memo()->info.version, "4.0") << "every good answer is remembered, newer or not";
}

TEST_F(UpdateCheck, AnOutageIsAnsweredFromTheStoredManifestOnlyWhenItIsSafe)
{
    // First run, service down, nothing stored: no update, and no memo left behind.
    server->on(manifestPath, ScriptedResponse::drop());
    // The dropped connection gives an empty answer and not an error, since `fetch` would fail the
    // test on one.
    EXPECT_EQ(fetch(false), std::nullopt);
    EXPECT_FALSE(notifier->memo().has_value());

    // A stored manifest answers later outages...
    set(SettingsKeys::lastUpdateInfo.name, QString::fromUtf8(manifest("4.2", onHost("/files/k.exe"), ",\"mandatory\":true")));
    // Unforced on purpose: with no memo the check still goes to the server, is dropped again, and
    // only then turns to the stored text.
    auto info = fetch(false);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->version, "4.2");
    EXPECT_TRUE(info->mandatory);
    // A memo filled from the stored text would answer unforced checks for the next hour, even if
    // the service came back in the meantime.
    EXPECT_FALSE(notifier->memo().has_value()) << "the fallback never fills the memo";

    // ...but only when its installer comes over https from the update host itself (a restored
    // backup can bring any text into settings).
    const struct {
        QString address;
        bool offered;
    } cases[] = {
        {onHost("/files/k.exe"), true},
        {QString(onHost("/files/k.exe")).replace("https://", "http://"), false},
        {QStringLiteral("https://elsewhere.example/k.exe"), false},
        {QStringLiteral("https://127.0.0.1:1/k.exe"), false},
    };
    // Version 4.2 is newer than this build in each round and the server still drops connections,
    // so the address alone decides. The last case differs from the server only in its port, which
    // shows that the port is part of the host comparison.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        set(SettingsKeys::lastUpdateInfo.name, QString::fromUtf8(manifest("4.2", c.address)));
        EXPECT_EQ(fetch(true).has_value(), c.offered);
    }

    // A stored text that is no manifest, or a value of another kind: nothing.
    set(SettingsKeys::lastUpdateInfo.name, QStringLiteral("{not json"));
    // The text is read back during the outage, fails to parse, and counts as nothing stored; the
    // parse failure does not reach the caller.
    EXPECT_EQ(fetch(true), std::nullopt);
    set(SettingsKeys::lastUpdateInfo.name, BoxValue(qint64(7)));
    // A number where a text belongs, written straight to the box, must not break the check either.
    EXPECT_EQ(fetch(true), std::nullopt);
}

// The stored manifest says 4.5 and the scripted ones 4.6, so the version shows which source
// answered. A transfer that fails or a body that can't be read as a manifest falls back to the
// stored text. An HTTP status other than success with a body, or a readable manifest with an
// installer elsewhere, gives no update at all.
TEST_F(UpdateCheck, WhatCountsAsAnOutageAndWhatDoesNot)
{
    const QString storedText = QString::fromUtf8(manifest("4.5", onHost("/files/k.exe")));
    QByteArray cutGzip = gzipCompress(manifest("4.6", onHost("/k.exe")));
    // Half of the compressed bytes remain: the stream starts correctly and ends early, so the
    // fault only shows while unpacking.
    cutGzip.chop(cutGzip.size() / 2);
    notifier->setTransport([&] {
        UpdateTransport t = transport();
        // Short enough that the hanging, stalled and trickling cases end quickly. The trickling
        // body keeps sending, so it only fails if the limit covers the whole transfer and not the
        // silence between bytes.
        t.manifestLimit = 600ms;
        return t;
    }());
    const struct {
        const char *what;
        ScriptedResponse response;
        bool fromStored;
    } cases[] = {
        {"status 404", ScriptedResponse::text("<html>missing</html>", 404, "text/html"), false},
        {"status 500", ScriptedResponse::withStatus(500), false},
        {"status 204", ScriptedResponse::withStatus(204), false},
        {"not JSON", ScriptedResponse::text("<html>portal</html>", 200, "text/html"), true},
        {"not an object", ScriptedResponse::json("[1,2]"), true},
        {"mandatory as text", ScriptedResponse::json(manifest("4.6", onHost("/k.exe"), ",\"mandatory\":\"yes\"")), true},
        {"connection reset", ScriptedResponse::drop(), true},
        {"headers never come", ScriptedResponse::hang(), true},
        {"body stalls past the limit", ScriptedResponse::json(manifest("4.6", onHost("/k.exe"))).stallAfter(10), true},
        {"body cut short", ScriptedResponse::json(manifest("4.6", onHost("/k.exe"))).closeAfter(20), true},
        {"body trickling past the limit", ScriptedResponse::json(manifest("4.6", onHost("/k.exe"))).throttled(8), true},
        {"gzip cut short", ScriptedResponse::json(cutGzip).header("Content-Encoding", "gzip"), true},
        {"garbage", ScriptedResponse::text(QByteArray("\x01\x02garbage\xff\xfe", 11), 200, "application/octet-stream"), true},
        {"larger than a manifest can be",
         ScriptedResponse::json(manifest("4.6", onHost("/k.exe"), ",\"notes2\":\"" + QString(70'000, u'x') + "\"")),
         true},
        // A manifest that sends the installer download anywhere but the update service is
        // refused outright, and never stored for later outages.
        {"installer on another host", ScriptedResponse::json(manifest("4.6", "https://elsewhere.example/k.exe")), false},
        {"installer over http",
         ScriptedResponse::json(manifest("4.6", QString(onHost("/k.exe")).replace("https://", "http://"))), false},
    };
    // The checks are forced so that each round reaches its scripted answer, and the stored text is
    // written anew so that no round depends on the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        set(SettingsKeys::lastUpdateInfo.name, storedText);
        server->on(manifestPath, c.response);
        const auto info = fetch(true);
        EXPECT_EQ(info.has_value(), c.fromStored);
        if (info)
            EXPECT_EQ(info->version, "4.5");
        EXPECT_EQ(stored(), storedText) << "a bad answer is never stored";
        // No case is a good answer, so the memo has to stay empty through all the rounds.
        EXPECT_FALSE(notifier->memo().has_value());
    }
}

// The manifest offers a newer version from the right host and nothing is stored to fall back on,
// so only the failed TLS handshake can explain the two empty answers.
TEST_F(UpdateCheck, CertificatesAreCheckedAgainstTheSystemWithoutTheTestAuthority)
{
    // The application's own client trusts only the system's authorities: the loopback server's
    // certificate fails, which counts as an outage.
    server->on(manifestPath, ScriptedResponse::json(manifest("4.1", onHost("/k.exe"))));
    // A transport without a client makes the notifier use the application's own.
    notifier->setTransport(UpdateTransport{});
    EXPECT_EQ(fetch(true), std::nullopt);
    // A client trusting another authority fails the same way.
    std::unique_ptr<QNetworkAccessManager> stranger(
        createHttpClient(HttpProfile::Updates, nullptr, {TestTls::instance()->strangerAuthority}));
    // The transport holds a plain pointer to `stranger`, which ends with this test body while the
    // notifier lives until TearDown; the later `setTransport` replaces that pointer in time.
    UpdateTransport t;
    t.client = stranger.get();
    notifier->setTransport(t);
    EXPECT_EQ(fetch(true), std::nullopt);
    EXPECT_FALSE(stored().has_value());
    // The test's own client gets through.
    notifier->setTransport(transport());
    // The same script now succeeds, so the earlier failures came from the certificate and not from
    // the manifest.
    EXPECT_TRUE(fetch(true).has_value());
}

// The stored 4.9 would be offered during an outage. That it is not offered here shows that a
// missing or unusable host ends the check before the fallback is looked at.
TEST_F(UpdateCheck, WithoutAServiceHostNothingIsAskedOrOffered)
{
    set(SettingsKeys::lastUpdateInfo.name, QString::fromUtf8(manifest("4.9", onHost("/k.exe"))));
    // An empty setting and one that carries a scheme and a path are refused alike, since neither
    // is a bare host.
    for (const char *host : {"", "https://127.0.0.1/x"}) {
        SCOPED_TRACE(host);
        set(SettingsKeys::updateHost.name, QString::fromUtf8(host));
        EXPECT_EQ(fetch(true), std::nullopt);
    }
    (void)settings().remove(SettingsKeys::updateHost.name);
    EXPECT_EQ(fetch(true), std::nullopt);
    // Without a path the count covers every request, so the server was not contacted in any of the
    // rounds.
    EXPECT_EQ(server->requestCount(), 0);

    // The held answer says that no check is set up, not that this build is up to date.
    runTask(notifier->checkForUpdate(true), 20s);
    EXPECT_TRUE(notifier->value().notSetUp);
    EXPECT_FALSE(notifier->value().info.has_value());
    set(SettingsKeys::updateHost.name, server->hostAndPort());
    server->on(manifestPath, ScriptedResponse::json(manifest("4.0", onHost("/k.exe"))));
    runTask(notifier->checkForUpdate(true), 20s);
    // The answer 4.0 also leaves `info` empty; `notSetUp` is what tells "asked, nothing newer"
    // from "never asked".
    EXPECT_FALSE(notifier->value().notSetUp);
}

TEST_F(UpdateCheck, TheHeldValueGoesThroughLoadingAndNeverBecomesAnError)
{
    // The delay keeps the loading state apart from the answer.
    server->on(manifestPath, ScriptedResponse::json(manifest("4.1", onHost("/k.exe"))).delayed(200ms));
    QList<bool> loadingSeen;
    QObject::connect(notifier.get(), &StateHolderBase::changed, [&] { loadingSeen << notifier->value().loading; });
    runTask(notifier->checkForUpdate(true), 20s);
    // Exactly two changes: loading starts, then the result arrives together with the end of
    // loading. Publishing the result and the flag separately would add a third entry.
    EXPECT_EQ(loadingSeen, (QList<bool>{true, false}));
    ASSERT_TRUE(notifier->value().info.has_value());

    // A check that can't reach settings at all reads as no update.
    container->setBoxStore(nullptr);
    runTask(notifier->checkForUpdate(true), 20s);
    EXPECT_FALSE(notifier->value().loading);
    // The 4.1 found by the previous check is dropped too, not kept as an old answer.
    EXPECT_FALSE(notifier->value().info.has_value());
}
