// Arbitrary bytes as the update manifest's reply body; the first byte chooses the declared
// Content-Type. A manifest that reads has its four texts; a version called newer is dotted
// ASCII digits.
#include "fuzzsupport.h"

#include "features/update/updateinfo.h"

KELM_FUZZ_INITIALISE_QT

namespace {
void checkVersion(const QString &version)
{
    if (kelm::isNewerVersion(version) && !kelm::isDottedNumber(version))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto input = kelm::fuzz::choiceAndBytes(data, size);
    if (!input)
        return 0;
    const QByteArray &body = input->bytes;

    const kelm::Result<QString> text =
        kelm::decodeManifestBody(body, kelm::fuzz::declaredContentType(input->choice));
    if (text) {
        const kelm::Result<kelm::UpdateInfo> info = kelm::parseUpdateManifest(*text);
        if (info)
            checkVersion(info->version);
    }
    // The body's text as a version and as the configured update host.
    const QString plain = QString::fromUtf8(body);
    checkVersion(plain);
    if (const std::optional<QUrl> url = kelm::updateManifestUrl(plain)) {
        if (url->scheme() != u"https" || !url->path().endsWith(u"/updates/latest.json"))
            std::abort();
        if (!kelm::isOnUpdateHost(url->toString(), plain))
            std::abort();
    }
    return 0;
}
