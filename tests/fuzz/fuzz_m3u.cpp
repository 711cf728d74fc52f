// Arbitrary bytes as an M3U playlist: either an error (not UTF-8) or a list of items.
#include "fuzzsupport.h"

#include "catalogue/m3u/m3uparser.h"

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    auto items = kelm::parseM3u(bytes, u"fuzz-account");
    if (items) {
        for (const auto &item : *items) {
            // Every item comes from one trimmed line of at least 3 characters.
            if (item->url.size() < 3 || item->url != item->url.trimmed() || item->url.contains(u'\n')
                || item->url.contains(u'\r') || item->name.contains(u'\n') || item->name.contains(u'\r'))
                std::abort();
            if (item->id.isEmpty() || item->schemaVersion != 2 || item->flag)
                std::abort();
        }
    }
    // The same text through the QString entry point must not crash either.
    kelm::parseM3u(QString::fromUtf8(bytes), u"fuzz-account");
    return 0;
}
