// Arbitrary bytes as a metadata search reply; the first byte chooses the declared charset.
#include "fuzzsupport.h"

#include "catalogue/metadata/tmdbsearchreply.h"

// Feeds the bytes after the first to the search-reply parser and aborts when a result is neither a
// movie nor a series, or has a cover outside the w500 path of the given image host.
KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto input = kelm::fuzz::choiceAndBytes(data, size);
    if (!input)
        return 0;
    auto result = kelm::parseTmdbSearchReply(input->bytes, kelm::fuzz::declaredContentType(input->choice), QStringLiteral("Caller Text"),
                                             QStringLiteral("https://image.example"));
    // A reply can parse and still hold no result, so both levels are tested before the double
    // dereference.
    if (result && *result) {
        const kelm::TmdbResult &r = **result;
        if (r.type != u"movie" && r.type != u"series")
            std::abort();
        if (r.cover && !r.cover->startsWith(u"https://image.example/t/p/w500"))
            std::abort();
    }
    return 0;
}
