// Arbitrary bytes as a command line: NUL separates the arguments. Whatever it holds, the
// parser answers a value or an error.
#include "fuzzsupport.h"

#include "core/startup/popoutarguments.h"

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &part : bytes.split('\0'))
        arguments << QString::fromUtf8(part);
    // Most inputs should reach the value parsing, not stop at the search for the flag.
    if (size > 0 && data[0] & 1)
        arguments.prepend(QStringLiteral("--popout"));
    const std::optional<qsizetype> index = kelm::popoutIndex(arguments);
    if (!index)
        return 0;
    if (*index < 0 || *index + 4 >= arguments.size() || arguments[*index] != u"--popout")
        std::abort();
    auto parsed = kelm::parsePopoutArguments(arguments, *index);
    if (parsed) {
        for (const auto &channel : parsed->channels)
            (void)channel.name();
    }
    return 0;
}
