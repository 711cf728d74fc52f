// Arbitrary bytes as a stream URL with its "|Name=value&..." header suffix; the first byte
// says whether the item is local and whether its file exists. Whatever the suffix holds, no
// header line can be split or injected, and neither the address handed to the engine nor the
// URL shown in logs keeps the suffix.
#include "fuzzsupport.h"

#include "playback/engine/streamrequest.h"

KELM_FUZZ_INITIALISE_QT

namespace {
bool breaksLine(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto input = kelm::fuzz::choiceAndBytes(data, size);
    if (!input)
        return 0;
    const QString url = QString::fromUtf8(input->bytes);
    const bool localItem = input->choice & 1;
    const bool fileExists = input->choice & 2;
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
