// Arbitrary bytes as a metadata search reply; the first byte chooses the declared charset.
#include "fuzzsupport.h"

#include "catalogue/metadata/tmdbsearchreply.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kelm::fuzz::initialiseQt();
    return 0;
}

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
        "application/json;charset=UTF-8;charset=latin1",
    };
    const QByteArray &type = types[data[0] % std::size(types)];
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    auto result = kelm::parseTmdbSearchReply(body, type, QStringLiteral("Caller Text"),
                                             QStringLiteral("https://image.example"));
    if (result && *result) {
        const kelm::TmdbResult &r = **result;
        if (r.type != u"movie" && r.type != u"series")
            std::abort();
        if (r.cover && !r.cover->startsWith(u"https://image.example/t/p/w500"))
            std::abort();
    }
    return 0;
}
