// The Windows half of the installer's launch: size and hash checked again, the Authenticode
// signature and its publisher, then the detached start.

#include "features/update/installerplatform.h"
#include "harness.h"
#include "support.h"

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace kelm::installer;

namespace {

// Binary mode keeps line ends and 0x1A bytes as they are, which size and hash depend on. A file
// that can't be opened gives an empty vector.
std::vector<char> readAll(const std::wstring &path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hashes in one call, without a key, and returns 64 lower-case hex digits, the form Expected
// carries. The const_cast is there because BCryptHash takes its input as non-const.
std::string sha256(const std::vector<char> &bytes)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    unsigned char digest[32] = {};
    BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char *>(bytes.data())), ULONG(bytes.size()),
               digest, sizeof digest);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A copy of one of the test programs in a temporary folder, with what it must be.
struct Candidate {
    // Declared before path, whose initializer already asks the folder for a file name.
    hosttest::TempFolder folder;
    std::wstring path;
    Expected expected;

    explicit Candidate(const std::wstring &source, const std::string &publisher = "Kelm Test Publisher")
        : path(folder.file(L"KELM_PRO_4.1.exe"))
    {
        CopyFileW(source.c_str(), path.c_str(), FALSE);
        const std::vector<char> bytes = readAll(path);
        // Measured on the copy itself, so size and hash agree until a test changes one side on
        // purpose.
        expected = {bytes.size(), sha256(bytes), publisher};
    }
    // A file named after the installer plus ".started" is the sign that it ran. It lies in the
    // candidate's own folder, so one candidate's start can't be taken for another's.
    bool started() const { return GetFileAttributesW((path + L".started").c_str()) != INVALID_FILE_ATTRIBUTES; }
};

std::wstring unsignedInstaller()
{
    return hosttest::programFolder() + L"\\fake_installer.exe";
}

std::wstring signedInstaller()
{
    return hosttest::programFolder() + L"\\fake_installer_signed.exe";
}

// Trusts the test publisher's self-signed certificate as a root of this user while it lives.
class TrustedTestPublisher {
public:
    // Turns the PEM text into DER and adds it to the user's root store. A failing step leaves
    // m_certificate null, which the tests see through ok().
    TrustedTestPublisher()
    {
        const std::vector<char> pem = readAll(hosttest::programFolder() + L"\\test_publisher.pem");
        DWORD size = 0;
        // The first call only asks for the decoded size, the second one fills the buffer. The
        // text's length is passed along because the vector has no terminating zero.
        if (pem.empty() || !CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                                 &size, nullptr, nullptr))
            return;
        std::vector<BYTE> der(size);
        CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                             nullptr);
        m_store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
        if (m_store)
            CertAddEncodedCertificateToStore(m_store, X509_ASN_ENCODING, der.data(), size,
                                             CERT_STORE_ADD_REPLACE_EXISTING, &m_certificate);
    }
    ~TrustedTestPublisher()
    {
        // The certificate goes before the store it belongs to is closed, so the user's trust list
        // doesn't keep a test root.
        if (m_certificate)
            CertDeleteCertificateFromStore(m_certificate); // frees the context too
        if (m_store)
            CertCloseStore(m_store, 0);
    }
    bool ok() const { return m_certificate != nullptr; }

private:
    HCERTSTORE m_store = nullptr;
    PCCERT_CONTEXT m_certificate = nullptr;
};

} // namespace

HOST_TEST(installer, aChangedOrMissingFileIsRefusedBeforeItsSignatureIsLooked)
{
    CHECK(supported());
    {
        Candidate c(unsignedInstaller());
        // The expectations are those of a real file, only the path leads nowhere: a missing file
        // must be a refusal with a reason.
        const Report missing = verify(std::filesystem::path(c.folder.file(L"none.exe")), c.expected);
        CHECK(missing.outcome == Outcome::Refused);
        CHECK(!missing.reason.empty());
    }
    // Each row spoils one expectation and names a word of the reason that belongs to it, so a
    // refusal by some other check doesn't pass. The words are French for size, content and
    // publisher.
    const struct {
        const char *what;
        void (*change)(Expected &);
        const char *reasonHas;
    } cases[] = {
        {"one byte more announced", [](Expected &e) { ++e.size; }, "taille"},
        {"another hash", [](Expected &e) { e.sha256[0] = e.sha256[0] == 'a' ? 'b' : 'a'; }, "contenu"},
        {"no publisher configured", [](Expected &e) { e.publisher.clear(); }, "éditeur"},
    };
    for (const auto &c : cases) {
        hosttest::Note note(c.what);
        Candidate candidate(signedInstaller());
        c.change(candidate.expected);
        const Report report = verify(std::filesystem::path(candidate.path), candidate.expected);
        CHECK(report.outcome == Outcome::Refused);
        CHECK(report.reason.find(c.reasonHas) != std::string::npos);
        // launch gets the same bad expectation without relying on the verify before it; it has to
        // refuse by itself.
        const Report launched = launch(std::filesystem::path(candidate.path), candidate.expected);
        CHECK(launched.outcome == Outcome::Refused);
        // Time for a wrongly started installer to leave its mark; right after launch, a missing
        // mark would prove nothing.
        Sleep(200);
        CHECK(!candidate.started());
    }
}

HOST_TEST(installer, anUnsignedInstallerIsRefusedAndNeverStarts)
{
    Candidate c(unsignedInstaller());
    // Size, hash and publisher are all in order here, so the refusal can only come from the
    // missing signature, as the reason has to say.
    const Report report = verify(std::filesystem::path(c.path), c.expected);
    CHECK(report.outcome == Outcome::Refused);
    CHECK(report.reason.find("signature") != std::string::npos);
    CHECK(launch(std::filesystem::path(c.path), c.expected).outcome == Outcome::Refused);
    Sleep(300);
    CHECK(!c.started());
}

HOST_TEST(installer, aSignedInstallerChangedAfterSigningIsRefused)
{
    REQUIRE(GetFileAttributesW(signedInstaller().c_str()) != INVALID_FILE_ATTRIBUTES);
    TrustedTestPublisher trust;
    REQUIRE(trust.ok());
    Candidate c(signedInstaller());
    // One byte of the code changed, and the expected size and hash taken from the changed file:
    // only the signature can tell.
    std::vector<char> bytes = readAll(c.path);
    // Keeps the index below in range: 0x480 is 1152, and the file must be longer than 1280 bytes.
    REQUIRE(bytes.size() > 0x500);
    // XOR with a value other than zero always changes the byte. The length stays the same, so only
    // the hash has to be taken again.
    bytes[0x480] = char(bytes[0x480] ^ 0x5A);
    {
        // The block closes the stream, so everything is on disk before verify reads the file.
        std::ofstream out(std::filesystem::path(c.path), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    c.expected.sha256 = sha256(bytes);
    const Report report = verify(std::filesystem::path(c.path), c.expected);
    CHECK(report.outcome == Outcome::Refused);
    CHECK(report.reason.find("signature") != std::string::npos);
}

HOST_TEST(installer, aSignedInstallerOfTheExpectedPublisherStartsOnItsOwn)
{
    REQUIRE(GetFileAttributesW(signedInstaller().c_str()) != INVALID_FILE_ATTRIBUTES);
    // (A publisher whose root nobody trusts is refused by Windows; wine's check accepts any
    // root, so that case can't be shown here.)
    TrustedTestPublisher trust;
    REQUIRE(trust.ok());
    {
        // The file is signed by the trusted test publisher but expected from another one. The
        // reason must name the actual signer, which shows that the name was read from the
        // signature.
        Candidate c(signedInstaller(), "Another Publisher");
        const Report report = verify(std::filesystem::path(c.path), c.expected);
        CHECK(report.outcome == Outcome::Refused);
        CHECK(report.reason.find("Kelm Test Publisher") != std::string::npos);
    }
    Candidate c(signedInstaller());
    const Report checked = verify(std::filesystem::path(c.path), c.expected);
    // Compared before the outcome, so that a failure shows the reason's text and not just that
    // something was wrong.
    CHECK_EQ(checked.reason, std::string());
    CHECK(checked.outcome == Outcome::Ok);
    const Report started = launch(std::filesystem::path(c.path), c.expected);
    CHECK(started.outcome == Outcome::Ok);
    // launch doesn't wait for the installer, so its mark is awaited for up to 15 seconds.
    CHECK(hosttest::pumpUntil([&] { return c.started(); }, 15000));
}
