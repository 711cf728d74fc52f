// Arbitrary bytes as a stream URL with its "|Name=value&..." header suffix; the first byte
// says whether the item is local and whether its file exists. Whatever the suffix holds, no
// header line can be split or injected, and neither the address handed to the engine nor the
// URL shown in logs keeps the suffix.
#include "fuzzsupport.h"

#include "playback/engine/streamrequest.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kelm::fuzz::initialiseQt();
    return 0;
}

namespace {
bool breaksLine(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const bool localItem = data[0] & 1;
    const bool fileExists = data[0] & 2;
    const kelm::StreamHeaders itemHeaders{QStringLiteral("ItemAgent/1.0"), QString()};

    const kelm::StreamRequest request =
        kelm::prepareStreamRequest(url, itemHeaders, localItem, [fileExists](const QString &) { return fileExists; });
    if (breaksLine(request.userAgent) || breaksLine(request.referrer))
        std::abort();
    for (const auto &[name, value] : request.extraHeaders)
        if (name.isEmpty() || name.contains(u':') || breaksLine(name) || breaksLine(value))
            std::abort();
    if (!request.local) {
        if (request.target.contains(u'|') || request.shownUrl.contains(u'|'))
            std::abort();
        const qsizetype bar = url.indexOf(u'|');
        if (bar < 0 && (!request.extraHeaders.isEmpty() || request.userAgent != itemHeaders.userAgent))
            std::abort();
    }

    // The reload parameter goes before the suffix, which stays last and unchanged.
    const QString reloaded = kelm::withReloadParameter(url, 1700000000000);
    const qsizetype bar = url.indexOf(u'|');
    if (bar >= 0 && !reloaded.endsWith(QStringView(url).mid(bar)))
        std::abort();
    if (!reloaded.contains(u"reload=1700000000000"))
        std::abort();
    (void)kelm::redactEngineText(url);
    return 0;
}
