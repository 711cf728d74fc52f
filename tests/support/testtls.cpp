/*
 * Creates throw-away TLS material by running the openssl program: an authority, a server
 * certificate signed by it, and a second authority that signed nothing here. Keys and certificates
 * are written to a temporary folder, read back and parsed into Qt objects, after which the folder
 * is deleted. The first call to instance() does this work and later calls share its result.
 */
#include "support/testtls.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kelm::test {

namespace {

// Runs openssl inside the given folder, which is why callers can pass bare file names such as
// "ca.pem".
Result<void> openssl(const QString &folder, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty())
        return makeError(QStringLiteral("openssl introuvable: installez le paquet openssl"));
    QProcess process;
    process.setWorkingDirectory(folder);
    // Merging the channels puts openssl's error text into the output quoted in the failure
    // message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that failed to start also makes waitForFinished() return false, so it needs no
    // separate test.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return makeError(QStringLiteral("openssl %1 a échoué: %2")
                             .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll())));
    return {};
}

Result<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("lecture impossible: %1").arg(path));
    return file.readAll();
}

// A self-signed authority: <name>.pem and <name>.key in the folder.
Result<void> makeAuthority(const QString &folder, const QString &name, const QString &commonName)
{
    // -nodes leaves the key unencrypted, so no passphrase prompt can block the run.
    return openssl(folder, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "3",
                            "-subj", "/CN=" + commonName, "-addext", "basicConstraints=critical,CA:TRUE",
                            "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

// The steps depend on each other: the authority must exist before it can sign the server request,
// and everything must be loaded into memory before dir goes out of scope and deletes the files.
Result<TestTls> make()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return makeError(QStringLiteral("dossier temporaire impossible"));
    const QString folder = dir.path();
    if (auto r = makeAuthority(folder, "ca", "Kelm Test Authority"); !r)
        return r.error();
    if (auto r = makeAuthority(folder, "stranger", "Kelm Stranger Authority"); !r)
        return r.error();
    if (auto r = openssl(folder, {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                                  "/CN=127.0.0.1"});
        !r)
        return r.error();
    QFile extensions(folder + "/server.ext");
    if (!extensions.open(QIODevice::WriteOnly))
        return makeError(QStringLiteral("écriture impossible: server.ext"));
    extensions.write("basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n"
                     "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // The file must be closed, and so written out, before openssl reads it.
    extensions.close();
    if (auto r = openssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                                  "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile",
                                  "server.ext"});
        !r)
        return r.error();

    const auto ca = readFile(folder + "/ca.pem");
    const auto stranger = readFile(folder + "/stranger.pem");
    const auto cert = readFile(folder + "/server.pem");
    const auto key = readFile(folder + "/server.key");
    for (const auto *r : {&ca, &stranger, &cert, &key})
        if (!*r)
            return r->error();
    TestTls tls;
    tls.authority = QSslCertificate(*ca, QSsl::Pem);
    tls.strangerAuthority = QSslCertificate(*stranger, QSsl::Pem);
    tls.serverCertificate = QSslCertificate(*cert, QSsl::Pem);
    // The algorithm given here has to match the EC key requested above.
    tls.serverKey = QSslKey(*key, QSsl::Ec, QSsl::Pem);
    // Qt reports unparsable PEM data as a null object, not as an error, so it is checked
    // explicitly.
    if (tls.authority.isNull() || tls.strangerAuthority.isNull() || tls.serverCertificate.isNull()
        || tls.serverKey.isNull())
        return makeError(QStringLiteral("certificats de test illisibles"));
    return tls;
}

} // namespace

const Result<TestTls> &TestTls::instance()
{
    // Initialisation of a local static runs once, even with concurrent callers. A failure is kept
    // as well, so later calls return the same error without retrying.
    static const Result<TestTls> tls = make();
    return tls;
}

} // namespace kelm::test
