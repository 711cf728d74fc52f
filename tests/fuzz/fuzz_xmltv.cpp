// Arbitrary bytes as a downloaded guide (plain or gzip). The whole-buffer parse and a parse
// fed in pieces of a size chosen by the input must agree: piece boundaries (inside a UTF-8
// sequence, a tag, the gzip header) change nothing.
#include "fuzzsupport.h"

#include "catalogue/guide/xmltvparser.h"

namespace {
// Small enough that a gzip bomb ends at the limit quickly instead of filling the memory.
constexpr qint64 kLimit = qint64(8) << 20;
}

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto input = kelm::fuzz::choiceAndBytes(data, size);
    if (!input)
        return 0;
    const qsizetype piece = 1 + input->choice % 64;
    const QByteArray &bytes = input->bytes;

    kelm::XmltvParseOutcome whole = kelm::parseXmltv(bytes, kLimit);

    kelm::XmltvReader reader(kLimit);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        if (!reader.feed(bytes.constData() + at, std::min(piece, bytes.size() - at)))
            break;
    }
    kelm::XmltvParseOutcome pieces = reader.finish();
    if (whole.hasError() != pieces.hasError() || !(whole.guide == pieces.guide)) {
        if (qEnvironmentVariableIsSet("KELM_FUZZ_VERBOSE"))
            fprintf(stderr, "whole: %s (%lld programmes)\npieces of %lld: %s (%lld programmes)\n",
                    qPrintable(whole.error), (long long)whole.guide.programmeCount(), (long long)piece,
                    qPrintable(pieces.error), (long long)pieces.guide.programmeCount());
        std::abort();
    }
    for (const auto &entry : whole.guide.entries())
        for (const auto &p : entry.programmes)
            if (p.channelId != entry.channelId)
                std::abort();
    return 0;
}
