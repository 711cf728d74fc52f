// Arbitrary text as a local file name or title for the metadata search.
#include "fuzzsupport.h"

#include "catalogue/metadata/mediafilename.h"

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const kelm::MediaSearchTerms terms = kelm::parseMediaFileName(text);
    if (terms.year && terms.year->size() != 4)
        std::abort();
    // Runs of spaces are squeezed to one and the ends trimmed.
    if (terms.title.startsWith(u' ') || terms.title.endsWith(u' ') || terms.title.contains(u"  "))
        std::abort();
    return 0;
}
