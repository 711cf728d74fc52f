#pragma once

#include <QCoreApplication>
#include <QLoggingCategory>

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace kelm::fuzz {

// Some paths use Qt facilities that want an application object (thread pools, file engines,
// the temporary folder); one lives for the whole run. Logging is silenced: every broken input
// logs, and the output would drown libFuzzer's own.
inline void initialiseQt()
{
    static int argc = 1;
    static char name[] = "kelm_fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

// Most harnesses read their first byte as a choice (a piece size, a declared charset, a time
// zone) and the rest as the input proper; none for an empty input.
struct ChoiceAndBytes {
    uint8_t choice;
    QByteArray bytes;
};
inline std::optional<ChoiceAndBytes> choiceAndBytes(const uint8_t *data, size_t size)
{
    if (size < 1)
        return std::nullopt;
    return ChoiceAndBytes{data[0], QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1)};
}

// A reply's Content-Type as servers send it, right or wrong, for harnesses of replies whose
// charset the header decides.
inline QByteArray declaredContentType(uint8_t choice)
{
    static const QByteArray types[] = {
        "application/json",
        "application/json; charset=utf-8",
        "application/json; charset=ISO-8859-1",
        "text/plain; charset=\"utf-16\"",
        "application/json; charset=",
        "application/json; charset=no-such-charset",
        "",
        "application/json;charset=UTF-8;charset=latin1",
        "text/html",
        "text/html; charset=ISO-8859-1",
    };
    return types[choice % std::size(types)];
}

} // namespace kelm::fuzz

// The start of a harness that needs nothing but Qt.
#define KELM_FUZZ_INITIALISE_QT                                                                    \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                           \
    {                                                                                              \
        kelm::fuzz::initialiseQt();                                                                \
        return 0;                                                                                  \
    }
