// Arbitrary text as an XMLTV start/stop attribute. The two entry points agree, and a time
// that parses lies within the range of a date.
#include "fuzzsupport.h"

#include "catalogue/guide/xmltvtime.h"

#include <QString>

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<qint64> fromBytes = kelm::parseXmltvTime(text);
    // Only ASCII input reads the same through both paths (Latin-1 is byte for byte).
    const QString latin = QString::fromLatin1(text.data(), qsizetype(text.size()));
    const std::optional<qint64> fromText = kelm::parseXmltvTime(QStringView(latin));
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    if (ascii && fromBytes != fromText)
        std::abort();
    constexpr qint64 kMaxDate = 8'640'000'000'000'000;
    for (const auto &t : {fromBytes, fromText})
        if (t && (*t > kMaxDate || *t < -kMaxDate))
            std::abort();
    return 0;
}
