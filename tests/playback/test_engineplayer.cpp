// The engine player under the surfaces: requests made while the engine starts, disposal at
// any moment, the audio-only player, the audio device list, and certificate checks.

#include "playbacktestsupport.h"

#include "playback/engine/audiodevices.h"
#include "playback/engine/audioplayer.h"
#include "playback/engine/enginehandle.h"
#include "playback/engine/engineplayer.h"
#include "support/testmedia.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QCoroFuture>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

// Waits up to 10 seconds for a reply. On a timeout it records a failure and returns an error reply
// of -1, because calling result() on an unfinished future would block the whole test run.
EngineReply await(QFuture<EngineReply> future)
{
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 10s));
    return future.isFinished() ? future.result() : EngineReply{-1, {}};
}

} // namespace

// Requests made before the engine is ready are held back and sent in the order of the calls, with
// or without a reply.
TEST(EnginePlayer, RequestsMadeWhileTheEngineStartsGoOutInOrder)
{
    EnginePlayer player(auxiliaryCreationOptions(), "warn");
    // The test proves something just while the player is still starting, so this is an ASSERT: on
    // a ready engine the requests below would not have to wait.
    ASSERT_EQ(player.state(), EnginePlayer::State::Starting);
    player.setProperty("volume", "10");
    player.setProperty("volume", "20");
    QFuture<EngineReply> set = player.setPropertyWithReply("volume", "37");
    // The read is requested last and must see 37. If it overtook the writes, or the writes changed
    // places, it would return 10, 20 or the engine's own starting volume.
    QFuture<EngineReply> read = player.getProperty("volume");
    EXPECT_TRUE(await(set).ok());
    const EngineReply reply = await(read);
    ASSERT_TRUE(reply.ok()) << reply.errorText().toStdString();
    EXPECT_EQ(reply.value.toDouble(), 37);
    EXPECT_EQ(player.state(), EnginePlayer::State::Ready);

    // An unknown property still completes its future, with an error and a text, so a caller
    // waiting for the reply is not left hanging.
    const EngineReply unknown = await(player.setPropertyWithReply("no-such-property", "1"));
    EXPECT_FALSE(unknown.ok());
    EXPECT_FALSE(unknown.errorText().isEmpty());
}

TEST(EnginePlayer, DisposalAtAnyMomentFailsWhatWaitsAndEndsTheCore)
{
    // Engines of earlier tests may still be shutting down when this count is taken and can end
    // during the test, hence the comparison with <= at the end instead of equality.
    const int before = EngineHandle::liveCount();
    {
        // Disposed before the engine has even started.
        EnginePlayer starting(auxiliaryCreationOptions(), "warn");
        // This request is still waiting when dispose() is called. Its future must finish with an
        // error, and so must that of a request made after disposal.
        QFuture<EngineReply> pending = starting.getProperty("volume");
        starting.dispose();
        EXPECT_FALSE(await(pending).ok());
        EXPECT_FALSE(await(starting.getProperty("volume")).ok());
    }
    {
        // Disposed while a stream hangs on the network.
        LoopbackHttpServer server;
        server.on("/hang.ts", ScriptedResponse::hang());
        auto player = std::make_unique<EnginePlayer>(auxiliaryCreationOptions(), "warn");
        player->loadFile(server.url("/hang.ts"), {});
        // Waiting for the request to arrive makes sure that the player is destroyed in the middle
        // of a load and not before it has begun.
        ASSERT_TRUE(server.waitForRequests(1, 5s));
        QElapsedTimer clock;
        clock.start();
        // Destroying the player must return within 50 ms even though the stream hangs, so it
        // cannot wait for the engine to shut down. The engine ends later on its own, which the
        // last check allows 15 seconds for.
        player.reset();
        EXPECT_LT(clock.elapsed(), 50);
    }
    EXPECT_TRUE(waitFor([&] { return EngineHandle::liveCount() <= before; }, 15s));
}

TEST(EnginePlayer, TheAudioOnlyPlayerPlaysALocalSound)
{
    const QString ffmpeg = TestMedia::ffmpegProgram();
    ASSERT_FALSE(ffmpeg.isEmpty());
    QTemporaryDir root;
    // The URL must survive every character a user's folder name may hold.
    const QString folder = root.filePath(QStringLiteral("Zoë #1 100% ?x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString wav = folder + "/intro_ultimate.wav";
    QProcess make;
    make.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "pcm_s16le", wav});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0);

    // An address that is not a local file gives a null player, so callers must check the result
    // before using it.
    EXPECT_FALSE(playLocalAudio(QUrl("http://127.0.0.1:9/intro_ultimate.wav"), 80)) << "local files only";
    // fromLocalFile percent-encodes the path, so "#" becomes %23 and "?" becomes %3F. Left as they
    // are, they would start a fragment or a query and cut the file name short.
    std::unique_ptr<EnginePlayer> player = playLocalAudio(QUrl::fromLocalFile(wav), 80);
    ASSERT_NE(player, nullptr);
    // The position has to be observed for propertyChanged to report it.
    player->observe("time-pos");
    double position = 0;
    QObject::connect(player.get(), &EnginePlayer::propertyChanged, [&](const QString &name, const QVariant &v) {
        if (name == "time-pos" && v.isValid())
            position = v.toDouble();
    });
    // Getting past 0.5 of the 3 seconds shows that the sound is really playing and was not merely
    // loaded.
    ASSERT_TRUE(waitFor([&] { return position > 0.5; }, 10s));
    EXPECT_EQ(await(player->getProperty("volume")).value.toDouble(), 80);
}

TEST(EnginePlayer, TheAudioDeviceListComesFromATemporaryEngine)
{
    const int before = EngineHandle::liveCount();
    // Listing the devices is a coroutine that starts an engine of its own; runTask waits for it to
    // finish and hands back its result.
    const QList<AudioDevice> devices = runTask(listAudioDevices());
    ASSERT_FALSE(devices.isEmpty());
    EXPECT_EQ(devices.front().name, "auto");
    EXPECT_TRUE(devices.front().description.has_value());
    EXPECT_TRUE(waitFor([&] { return EngineHandle::liveCount() <= before; }, 10s)) << "the temporary engine ends";
}

TEST(EnginePlayer, HttpsStreamsWithAnUntrustedCertificateDoNotPlay)
{
    const QString openssl = QStandardPaths::findExecutable("openssl");
    ASSERT_FALSE(openssl.isEmpty()) << "openssl makes the test certificate (scripts/install-deps.sh)";
    QTemporaryDir folder;
    // A self-signed certificate for 127.0.0.1. The address is also in subjectAltName and the dates
    // are valid, so the missing trusted issuer is what remains for the engine to refuse. -nodes
    // leaves the key without a passphrase, so QSslKey can read it directly.
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", folder.filePath("key.pem"), "-out",
                         folder.filePath("cert.pem")});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
    QFile keyFile(folder.filePath("key.pem"));
    QFile certFile(folder.filePath("cert.pem"));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    // The server does not ask its clients for a certificate; the check under test is the one the
    // engine makes.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    ClipSpec spec;
    spec.seconds = 10;
    spec.container = "ts";
    const auto clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok());
    QFile media(clip.value());
    ASSERT_TRUE(media.open(QIODevice::ReadOnly));
    const QByteArray body = media.readAll();

    // A one-route HTTPS server that sends the clip to whoever completes the handshake.
    QSslServer server;
    server.setSslConfiguration(tls);
    int handshakes = 0;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        // One signal can stand for several waiting connections, so the loop takes them until none
        // is left. The sockets of a QSslServer are QSslSocket objects, which is what makes the
        // cast valid.
        while (QSslSocket *socket = static_cast<QSslSocket *>(server.nextPendingConnection())) {
            ++handshakes;
            QObject::connect(socket, &QSslSocket::readyRead, socket, [socket, body] {
                // Nothing is sent until a read holds the blank line that ends the request headers.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                socket->write(body);
                // disconnectFromHost() first sends what is still queued and then closes, so the
                // whole clip goes out.
                socket->disconnectFromHost();
            });
        }
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("https://127.0.0.1:%1/live/u/p/1.ts").arg(server.serverPort());

    {
        HeadlessSurface checked(url, 30);
        checked.start();
        EXPECT_TRUE(waitFor([&] { return !checked.record.errors.isEmpty(); }, 10s));
        // The error alone does not prove that nothing plays. The extra half second gives a late
        // start or a second attempt time to show up in the position or in the handshake count.
        spinFor(500ms);
        EXPECT_LE(checked.record.maxPosition(), 0.0);
        EXPECT_EQ(handshakes, 1) << "the engine reached the server and refused it";
    }
    // The same server with certificate checks turned off plays: it is the check that refused.
    setExtraEngineOptions({{"ao", "null"}, {"tls-verify", "no"}});
    {
        HeadlessSurface unchecked(url, 30);
        unchecked.start();
        // EXPECT and not ASSERT: if playback fails, the test must still reach the line below that
        // removes the tls-verify override, or later tests in the process would run without
        // certificate checks.
        EXPECT_TRUE(unchecked.playsPast(0.5));
    }
    setExtraEngineOptions({{"ao", "null"}});
}
