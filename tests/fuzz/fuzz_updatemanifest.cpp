// Arbitrary bytes as the update manifest's reply body; the first byte chooses the declared
// Content-Type. A manifest that reads has its four texts; a version called newer is dotted
// ASCII digits.
#include "fuzzsupport.h"

#include "features/update/updateinfo.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kelm::fuzz::initialiseQt();
    return 0;
}

namespace {
void checkVersion(const QString &version)
{
    if (kelm::isNewerVersion(version) && !kelm::isDottedNumber(version))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QByteArray types[] = {
        "application/json",
        "application/json; charset=utf-8",
        "application/json; charset=ISO-8859-1",
        "text/plain; charset=\"utf-16\"",
        "application/json; charset=",
        "application/json; charset=no-such-charset",
        "",
        "text/html",
        "application/json;charset=UTF-8;charset=latin1",
    };
    const QByteArray &type = types[data[0] % std::size(types)];
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    const kelm::Result<QString> text = kelm::decodeManifestBody(body, type);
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
