/*
 * Checks a downloaded installer and starts it on Windows. verify and launch each open the file
 * through a HeldFile and hand it to check, which tests in turn that it opened, that a publisher is
 * configured, then size, SHA-256, Authenticode signature and signer's name; the first failure ends
 * it with a Refused report. launch keeps that same handle open until CreateProcessW has returned,
 * so opening, checking and starting must stay in this order within one handle's life.
 */
#include "features/update/installerplatform.h"
#include "features/update/signersubject.h"

#if defined(_WIN32)

#include <windows.h>

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <vector>

namespace kelm::installer {

namespace {

std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    // This first call only measures: without an output buffer it returns the number of bytes
    // needed. The length is given explicitly, so no terminator is counted, and a count of 0, which
    // means failure, leaves the string empty.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

// Eight digits with leading zeros: 5 becomes 0x00000005, ten characters, which fit in the buffer
// with their terminator.
std::string hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

Report refused(std::string reason)
{
    return {Outcome::Refused, std::move(reason)};
}

// A read handle that keeps writers and deleters out while it is open.
class HeldFile {
public:
    // Sharing reads alone also makes this open fail when another handle already has the file open
    // for writing, so a file still being written is reported as unreadable.
    explicit HeldFile(const std::filesystem::path &path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
    {
    }
    ~HeldFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    // A copy would close the same handle twice.
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return m_handle; }

private:
    HANDLE m_handle;
};

// The SHA-256 of the file's content read through `file`, lower-case hex; empty on failure.
std::string sha256Of(HANDLE file)
{
    // Reads move the handle's file pointer, so the digest starts by rewinding; otherwise it would
    // cover only what is left after an earlier read.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::string result;
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
        std::vector<unsigned char> buffer(1 << 16);
        bool ok = true;
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(file, buffer.data(), DWORD(buffer.size()), &read, nullptr)) {
                ok = false;
                break;
            }
            // A successful read of zero bytes is the end of the file. A failed read clears ok
            // instead, so a partly read file never gets a digest.
            if (read == 0)
                break;
            if (BCryptHashData(hash, buffer.data(), read, 0) != 0) {
                ok = false;
                break;
            }
        }
        unsigned char digest[32];
        if (ok && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0) {
            static const char digits[] = "0123456789abcdef";
            // The high half comes first: the byte 0x3F gives "3" then "f". Lower case matters,
            // because check compares the whole text exactly with the expected one.
            for (unsigned char b : digest) {
                result += digits[b >> 4];
                result += digits[b & 15];
            }
        }
        BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return result;
}

// The certificate that signed the file, from a verified trust state.
PCCERT_CONTEXT signerCertificate(HANDLE stateData)
{
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(stateData);
    if (!provider)
        return nullptr;
    CRYPT_PROVIDER_SGNR *signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
        return nullptr;
    // Element 0 of the chain is the signer's own certificate; its issuers follow. The pointer is
    // borrowed from the trust state: it is not freed here and must not be used once check has
    // closed that state.
    return signer->pasCertChain[0].pCert;
}

// The certificate's subject as an X.500 name ("CN=..., O=..., C=..."), quoting values that
// hold separators.
std::wstring subjectOf(PCCERT_CONTEXT certificate)
{
    if (!certificate)
        return {};
    const DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
    // The returned length includes the terminator, so 1 means an empty name, and the last
    // character is cut off again after the second call has written it.
    const DWORD length = CertNameToStrW(X509_ASN_ENCODING, &certificate->pCertInfo->Subject, type, nullptr, 0);
    if (length <= 1)
        return {};
    std::wstring name(length, L'\0');
    CertNameToStrW(X509_ASN_ENCODING, &certificate->pCertInfo->Subject, type, name.data(), length);
    name.resize(length - 1);
    return name;
}

// The checks of verify, on a file already held open.
Report check(const std::filesystem::path &path, const HeldFile &file, const Expected &expected)
{
    // GetLastError still refers to the CreateFileW in HeldFile's constructor, so no other system
    // call may come between opening the file and this test.
    if (!file.isOpen())
        return refused("installateur illisible (" + hex(GetLastError()) + ")");
    if (expected.publisher.empty())
        return refused("aucun éditeur d'installateur n'est configuré");
    LARGE_INTEGER size{};
    // The size costs no read of the content, so a file of the wrong length is refused before the
    // whole of it is hashed.
    if (!GetFileSizeEx(file.handle(), &size) || std::uint64_t(size.QuadPart) != expected.size)
        return refused("la taille de l'installateur a changé depuis son téléchargement");
    if (sha256Of(file.handle()) != expected.sha256)
        return refused("le contenu de l'installateur a changé depuis son téléchargement");

    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    // Passing the held handle ties the signature check to the very file that was just hashed.
    fileInfo.hFile = file.handle();
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    // A revoked signing certificate, or one whose issuers are revoked, is refused.
    trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    trust.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    // Verifying with this action leaves the provider's state in hWVTStateData, where the signer's
    // certificate is then found.
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    std::wstring signer;
    if (status == ERROR_SUCCESS)
        signer = subjectOf(signerCertificate(trust.hWVTStateData));
    // Releases the trust state, whatever the status was. It comes after subjectOf has copied the
    // name into signer, since the certificate goes away with the state.
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);

    if (status != ERROR_SUCCESS)
        return refused("signature de l'installateur invalide (" + hex(static_cast<unsigned long>(status)) + ")");
    // A valid signature only says that some certificate signed the file; this comparison ties it
    // to the configured publisher. When no signer was found, the subject is empty and matches
    // nothing.
    if (!subjectMatchesPublisher(toUtf8(signer), expected.publisher))
        return refused("installateur signé par « " + toUtf8(signer) + " », pas par l'éditeur attendu");
    return {Outcome::Ok, {}};
}

} // namespace

bool supported()
{
    return true;
}

Report verify(const std::filesystem::path &path, const Expected &expected)
{
    const HeldFile file(path);
    return check(path, file, expected);
}

Report launch(const std::filesystem::path &path, const Expected &expected)
{
    // Lives until the function returns, past CreateProcessW. Its read sharing still lets Windows
    // open the file to run it.
    const HeldFile file(path);
    Report report = check(path, file, expected);
    if (report.outcome != Outcome::Ok)
        return report;
    // The quoted path alone: no arguments.
    std::wstring commandLine = L"\"" + path.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, hence the local, mutable string. The program
    // is also named on its own, so a space in the path can't change which file runs, and FALSE
    // keeps this process's handles from being inherited.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup,
                        &process))
        return {Outcome::StartFailed, "l'installateur n'a pas démarré (" + hex(GetLastError()) + ")"};
    // Closing these handles does not end the installer; it only drops this process's references to
    // it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {Outcome::Ok, {}};
}

} // namespace kelm::installer

#endif
